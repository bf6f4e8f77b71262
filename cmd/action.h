// The catalogue's commands: one product command per product and one action
// command per action, and the richer help page of an action.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cmd/command_table.h"
#include "cmd/invocation.h"
#include "pkg/base/error.h"
#include "pkg/catalogue/fs.h"
#include "pkg/cli/command.h"

namespace qelvo::cmd {

// The catalogue the command shell serves: the tree carried in the program
// and what the build derived from it.
struct Catalogue {
  const catalogue::FS* files = nullptr;
  const CommandTable* table = nullptr;
  std::string_view find_index = {};  // find's index of table; empty: find reads every action
};

// Attaches the product commands with their action commands to root; they
// run with invocation, which must outlive them. Document warnings go to warn. Returns the index error, if any; commands
// already attached stay. A parameter type the flags do not know gives an
// error with the code kUnknownParamType, after the warnings and before any
// command is attached; Execute ends the program with exit status 2 on it.
Status ActionRegistry(cli::Command& root, const Catalogue& catalogue, const Invocation& invocation,
                      std::ostream& warn);

// One action command, not yet attached.
std::unique_ptr<cli::Command> newActionCommand(const ProductSummary& product, const ActionSummary& action,
                                               const Invocation& invocation);

// The "Complex Parameter:" section of an action's help.
void printChildrenTree(cli::Command& command, const ActionSummary& action);
// The "Response Example:" section of an action's help.
void printResExample(cli::Command& command, const ActionSummary& action);

}  // namespace qelvo::cmd
