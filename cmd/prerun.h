// The root's persistent pre-run: settings, then the event recorder.
#pragma once

#include "cmd/configure/telemetry_init.h"
#include "cmd/invocation.h"
#include "pkg/base/error.h"
#include "pkg/cli/command.h"

namespace qelvo::cmd {

// Initialises the settings from the global flags that command parsed and
// starts the invocation's recorder (warning, not failing, when it cannot
// start).
Status settingsPreRun(cli::Command& command, Invocation& invocation, const PreRunOptions& options = {});

}  // namespace qelvo::cmd
