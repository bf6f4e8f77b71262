// Completion of flag values. A flag with a completion function of its own
// (--profile, see root.cpp) keeps it; for every other one a table maps the
// flag to where its candidates come from: a fixed set (output formats, log formats), file names (the
// flags that read a file), "@FILE" for JSON flags, the product codes for
// find --product, and for a parameter flag of an action the values its
// description lists or, for an "<x>ID" flag, the ids a live list call
// answers (live_completion.h). Any other flag completes nothing: never
// file names for a flag that does not read a file.
#pragma once

#include "pkg/cli/command.h"
#include "pkg/commands/command_table.h"

namespace qelvo::cmd {

// The output formats -o/--output offers.
inline constexpr std::string_view kOutputFormats[] = {"json", "table", "text", "csv", "yaml", "jsonl"};

// Makes root answer the completion of every flag value below it.
void installValueCompletion(cli::Command& root, const commands::CommandTable& table);

// "@FILE" for a flag that takes JSON text or a file: the entries of the
// directory the partial word names after "@", directories ending in "/".
cli::Completions completeAtFile(std::string_view partial);

}  // namespace qelvo::cmd
