// The "find" command: offline search of the catalogue's actions by a few
// words (pkg/find), one line per hit or a JSON list.
#pragma once

#include <memory>
#include <vector>

#include "cmd/command_table.h"
#include "pkg/cli/command.h"
#include "pkg/find/search.h"

namespace qelvo::cmd {

// index: the search index built with table (FindIndex); empty, find reads
// every action.
std::unique_ptr<cli::Command> newFindCommand(const CommandTable& table, std::string_view index = {});

// The search index of every action of table, for the build to embed.
std::string FindIndex(const CommandTable& table);

// What the search reads of every action in the table (of one product when
// product is not empty); the entries point into the table.
std::vector<find::Entry> FindEntries(const CommandTable& table, std::string_view product);

}  // namespace qelvo::cmd
