// What find searches of the command table: one entry per action, and the
// search index of them all that the build embeds (pkg/find).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/commands/command_table.h"
#include "pkg/find/search.h"

namespace qelvo::commands {

// The entry of one action; it points into the table.
find::Entry FindEntryOf(const ProductSummary& product, const ActionSummary& action);

// The entries of every action in the table (of one product when product is
// not empty), in the table's order.
std::vector<find::Entry> FindEntries(const CommandTable& table, std::string_view product);

// The search index of every action of table, in the order of FindEntries.
std::string FindIndex(const CommandTable& table);

}  // namespace qelvo::commands
