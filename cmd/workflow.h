// An action run with workflow flags: every page, waiting for a state, or a
// dry run, on top of the ordinary call of executeWithCore.
#pragma once

#include "cmd/command_table.h"
#include "cmd/param.h"
#include "pkg/base/error.h"
#include "pkg/cli/command.h"
#include "pkg/config/config.h"

namespace qelvo::cmd {

// Runs the action with the gathered parameters as its workflow flags ask
// (workflowRequested), then queries and prints the answer like an ordinary
// run. Every expression is checked before the first call.
Status runWorkflow(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
                   const config::Config& settings, const ParamMap& params);

}  // namespace qelvo::cmd
