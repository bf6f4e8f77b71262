// The root command's pre-run and the event recorder's start-up, kept free of
// the command framework: the root hands in the global flags it parsed.
//
// Wiring in the root command:
//   persistent pre-run:  return PreRun(flags, err_stream);
//       flags: config::FlagValues from the nine global flags; log_changed is
//       flagChanged(command, "log") (set on the command line, also =false).
//   finaliser, run after the chosen command's run function whether it
//   succeeded or not:  closeTelemetry();
//   action commands: CurrentRecorder() for RecordCommand and the HTTP log
//   hook (may be null when the start-up failed).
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
//    command runs without a recorder.
Status PreRun(const config::FlagValues& flags, std::ostream& err,
              config::Settings& settings = config::Process(), const PreRunOptions& options = {});

// Makes the recorder from the settings and makes it the current one. On
// failure ("初始化日志失败: %w") the current recorder stays absent.
Status initTelemetry(const config::Settings& settings = config::Process());

// The current recorder; null before the start-up or when it failed.
std::shared_ptr<core::Recorder> CurrentRecorder();

// The finaliser: closes the current recorder's log file; errors are ignored.
void closeTelemetry();

}  // namespace qelvo::cmd
