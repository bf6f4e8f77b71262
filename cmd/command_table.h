// The command table's names as the command shell uses them: every command
// is made from its summaries, so they read here as the shell's own.
#pragma once

#include "pkg/commands/command_table.h"
#include "pkg/commands/describe_target.h"
#include "pkg/commands/param_types.h"
#include "pkg/commands/workflow_flag_names.h"

namespace qelvo::cmd {

using commands::ActionHead;
using commands::ActionSummary;
using commands::CommandTable;
using commands::FindProduct;
using commands::HeadOf;
using commands::ParamSummary;
using commands::ProductSummary;

using commands::changesState;
using commands::DescribeTarget;
using commands::describeTargetFor;

using commands::KindOf;
using commands::ParamKind;

using commands::kAllPagesFlag;
using commands::kDryRunFlag;
using commands::kDryRunShowSignature;
using commands::kMaxItemsFlag;
using commands::kWaitFailFlag;
using commands::kWaitFlag;
using commands::kWaitIntervalFlag;
using commands::kWaitTimeoutFlag;
using commands::kWaitUntilFlag;
using commands::kWorkflowFlagNames;

}  // namespace qelvo::cmd
