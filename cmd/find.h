// The "find" command: offline search of the catalogue's actions by a few
// words (pkg/find), one line per hit or a JSON list.
#pragma once

#include <memory>
#include <vector>

#include "cmd/command_table.h"
#include "cmd/invocation.h"
#include "pkg/cli/command.h"
#include "pkg/find/search.h"

namespace qelvo::cmd {

// flags: the global flags as parsed (-o json lists the hits as JSON).
std::unique_ptr<cli::Command> newFindCommand(const CommandTable& table, const GlobalFlags& flags);

// What the search reads of every action in the table (of one product when
// product is not empty); the entries point into the table.
std::vector<find::Entry> FindEntries(const CommandTable& table, std::string_view product);

}  // namespace qelvo::cmd
