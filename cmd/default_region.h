// The default region: the setting "region" (--region, QELVO_REGION, the
// settings file or its profile) stands in for an action's regionID when the
// user gave none, so one account's calls need not repeat it.
#pragma once

#include <string_view>

#include "cmd/command_table.h"
#include "cmd/param.h"

namespace qelvo::cmd {

// Sets params["regionID"] to region when the action has that parameter,
// params lacks it (a flag or a --body member given, even null, wins) and
// region is not empty.
void fillDefaultRegion(const ActionSummary& action, std::string_view region, ParamMap& params);

}  // namespace qelvo::cmd
