// The command table this build derived from the embedded catalogue, and
// find's search index of it.
#pragma once

#include <string_view>

#include "pkg/commands/command_table.h"

namespace qelvo::commands {

// Loaded on first use. It was made by this very build, so a table that does
// not load is a broken build: the program aborts.
const CommandTable& EmbeddedTable();

// The search index of EmbeddedTable (pkg/find/index.h), as bytes.
std::string_view EmbeddedFindIndex();

}  // namespace qelvo::commands
