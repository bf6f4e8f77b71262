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
// index: the search index built with table (pkg/commands/find_entries.h);
// empty, find reads every action.
std::unique_ptr<cli::Command> newFindCommand(const CommandTable& table, const GlobalFlags& flags,
                                             std::string_view index = {});

}  // namespace qelvo::cmd
