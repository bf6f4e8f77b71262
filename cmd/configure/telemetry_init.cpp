#include "cmd/configure/telemetry_init.h"

#include <ostream>

#include "cmd/configure/messages.h"

namespace qelvo::cmd {
namespace {

// Set once by the pre-run, read afterwards on the command's thread.
std::shared_ptr<core::Recorder> g_recorder;

}  // namespace

Status initTelemetry(const config::Settings& settings) {
  config::Config c = settings.Get();
  auto recorder =
      core::LogNew(c.Telemetry, c.LogLevel, c.LogFile, c.LogFormat, c.LogRequest, c.LogResponse);
  if (!recorder.ok()) {
    return Error::Wrap(msg::kTelemetryInitFailed + recorder.error().message(), recorder.error());
  }
  g_recorder = std::move(recorder).value();
  return Status::Ok();
}

std::shared_ptr<core::Recorder> CurrentRecorder() { return g_recorder; }

void closeTelemetry() {
  if (!g_recorder) return;
  // The command's outcome is already printed and its exit code decided; a
  // log file that fails to close has nowhere left to be reported without
  // changing that outcome, so the error is dropped on purpose.
  static_cast<void>(g_recorder->Close());
}

Status PreRun(const config::FlagValues& flags, std::ostream& err, config::Settings& settings,
              const PreRunOptions& options) {
  Status init = settings.Init(flags.config, options.missing_file_ok);
  if (!init.ok()) return Error::Wrap(msg::kSettingsInitFailed + init.error().message(), init.error());
  settings.ApplyFlags(flags);
  if (Status known = settings.CheckProfile(); !known.ok() && !options.new_profile_ok) {
    return Error::Wrap(msg::kSettingsInitFailed + known.error().message(), known.error());
  }
  Status telemetry = initTelemetry(settings);
  if (!telemetry.ok()) err << msg::kWarnPrefix << telemetry.error().message() << "\n";
  return Status::Ok();
}

}  // namespace qelvo::cmd
