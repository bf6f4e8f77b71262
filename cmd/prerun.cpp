/*
 * Copies the global flags the command parsed into config::FlagValues and runs PreRun with the
 * command's error stream. On success it stores the recorder in the invocation, where the root's
 * finaliser later closes it.
 */
#include "cmd/prerun.h"

#include "cmd/configure/telemetry_init.h"
#include "pkg/config/config.h"

namespace qelvo::cmd {

Status settingsPreRun(cli::Command& command, Invocation& invocation, const PreRunOptions& options) {
  const GlobalFlags& flags = invocation.flags;
  config::FlagValues values;
  values.config = flags.config;
  values.output = flags.output;
  values.access_key = flags.accessKey;
  values.secret_key = flags.secretKey;
  values.log = flags.log;
  // Records whether --log was given on the command line, which its boolean value alone cannot
  // show.
  values.log_changed = command.FlagChanged("log");
  values.log_file = flags.logFile;
  values.log_format = flags.logFormat;
  values.profile = flags.profile;
  values.region = flags.region;
  auto recorder = PreRun(values, command.ErrOrStderr(), config::Process(), options);
  if (!recorder.ok()) return recorder.error();
  invocation.recorder = std::move(recorder).value();
  return Status();
}

}  // namespace qelvo::cmd
