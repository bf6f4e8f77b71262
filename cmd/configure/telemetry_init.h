// The root command's pre-run and the event recorder's start-up, kept free of
// the command framework: the root hands in the global flags it parsed and
// keeps the recorder it gets back for its commands.
//
// Wiring in the root command:
//   persistent pre-run:  recorder = PreRun(flags, err_stream);
//       flags: config::FlagValues from the nine global flags; log_changed is
//       flagChanged(command, "log") (set on the command line, also =false).
//   finaliser, run after the chosen command's run function whether it
//   succeeded or not:  closeTelemetry(recorder);
//   action commands: the recorder for RecordCommand and the HTTP log hook
//   (null when the start-up failed).
#pragma once

#include <iosfwd>
#include <memory>

#include "pkg/base/error.h"
#include "pkg/config/config.h"
#include "pkg/core/telemetry.h"

namespace qelvo::cmd {

// What a command may start without: configure creates missing files and
// profiles, so they cannot stop it before it runs.
struct PreRunOptions {
  bool missing_file_ok = false;  // a --config file that does not exist yet
  bool new_profile_ok = false;   // a profile the file does not hold yet
};

// 1. settings.Init(flags.config)   -> "配置初始化失败: %w", nothing else runs
// 2. settings.ApplyFlags(flags); an unknown profile -> "配置初始化失败: %w"
// 3. initTelemetry(settings)        -> on failure "[WARN] %v\n" on err; the
//    command runs without a recorder (null).
// Returns the recorder started.
Result<std::shared_ptr<core::Recorder>> PreRun(const config::FlagValues& flags, std::ostream& err,
              config::Settings& settings = config::Process(), const PreRunOptions& options = {});

// Makes the recorder from the settings; fails with "初始化日志失败: %w".
Result<std::shared_ptr<core::Recorder>> initTelemetry(const config::Settings& settings = config::Process());

// The finaliser: closes the recorder's log file (none: nothing to do);
// errors are ignored.
void closeTelemetry(const std::shared_ptr<core::Recorder>& recorder);

}  // namespace qelvo::cmd
