#include "cmd/configure/telemetry_init.h"

#include <ostream>

#include "cmd/configure/messages.h"

namespace qelvo::cmd {

Result<std::shared_ptr<core::Recorder>> initTelemetry(const config::Settings& settings) {
  config::Config c = settings.Get();
  auto recorder =
      core::LogNew(c.Telemetry, c.LogLevel, c.LogFile, c.LogFormat, c.LogRequest, c.LogResponse);
  if (!recorder.ok()) {
    return Error::Wrap(msg::kTelemetryInitFailed + recorder.error().message(), recorder.error());
  }
  return recorder;
}

void closeTelemetry(const std::shared_ptr<core::Recorder>& recorder) {
  if (!recorder) return;
  // The command's outcome is already printed and its exit code decided; a
  // log file that fails to close has nowhere left to be reported without
  // changing that outcome, so the error is dropped on purpose.
  static_cast<void>(recorder->Close());
}

Result<std::shared_ptr<core::Recorder>> PreRun(const config::FlagValues& flags, std::ostream& err,
                                               config::Settings& settings, const PreRunOptions& options) {
  Status init = settings.Init(flags.config, options.missing_file_ok);
  if (!init.ok()) return Error::Wrap(msg::kSettingsInitFailed + init.error().message(), init.error());
  settings.ApplyFlags(flags);
  if (Status known = settings.CheckProfile(); !known.ok() && !options.new_profile_ok) {
    return Error::Wrap(msg::kSettingsInitFailed + known.error().message(), known.error());
  }
  auto recorder = initTelemetry(settings);
  if (!recorder.ok()) {
    err << msg::kWarnPrefix << recorder.error().message() << "\n";
    return std::shared_ptr<core::Recorder>();
  }
  return std::move(recorder).value();
}

}  // namespace qelvo::cmd
