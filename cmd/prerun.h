// The root's persistent pre-run: settings, then the event recorder.
#pragma once

#include "cmd/configure/telemetry_init.h"
#include "cmd/root.h"
#include "pkg/base/error.h"
#include "pkg/cli/command.h"

namespace qelvo::cmd {

// Initialises the settings from the global flags that command parsed and
// starts the recorder (warning, not failing, when it cannot start).
Status settingsPreRun(cli::Command& command, const GlobalFlags& flags,
                      const PreRunOptions& options = {});

}  // namespace qelvo::cmd
