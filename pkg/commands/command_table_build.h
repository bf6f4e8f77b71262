// Deriving the command table from a catalogue tree: the build does it once
// for the embedded catalogue, tests for small in-memory ones.
#pragma once

#include "pkg/catalogue/fs.h"
#include "pkg/commands/command_table.h"

namespace qelvo::commands {

// Reads "api/action.json" of files and parses every action's document.
// Never fails: an unreadable index becomes RegistryError, a document that
// does not parse becomes that action's DocError.
CommandTable BuildCommandTable(const catalogue::FS& files);

}  // namespace qelvo::commands
