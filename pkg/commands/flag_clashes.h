// Catalogue parameters named like a workflow flag. The parameter keeps its
// flag (the catalogue is the API's contract); the workflow flag is then
// missing on that action, which the build reports so it is never a surprise.
#pragma once

#include <string>
#include <vector>

#include "pkg/commands/command_table.h"

namespace qelvo::commands {

// One line per clash, in product, then action order.
std::vector<std::string> workflowFlagClashes(const CommandTable& table);

}  // namespace qelvo::commands
