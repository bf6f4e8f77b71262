// The command table this build derived from the embedded catalogue.
#pragma once

#include "pkg/commands/command_table.h"

namespace qelvo::commands {

// Loaded on first use. It was made by this very build, so a table that does
// not load is a broken build: the program aborts.
const CommandTable& EmbeddedTable();

}  // namespace qelvo::commands
