// Running an action command: the settings, the parameters and the workflow
// flags gathered and checked, handed to the action runner (pkg/action),
// the answer queried and printed, and the command event.
#pragma once

#include "cmd/command_table.h"
#include "cmd/invocation.h"
#include "pkg/action/action.h"
#include "pkg/base/error.h"
#include "pkg/cli/command.h"

namespace qelvo::cmd {

// The action commands' run function.
Status runAction(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
                 const Invocation& invocation);

// What the runner needs of an action.
action::ActionSpec specOf(const ProductSummary& product, const ActionSummary& action);

}  // namespace qelvo::cmd
