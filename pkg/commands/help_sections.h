// The two sections an action's help page adds after the framework's help:
// the members of complex parameters and the response example. Built from
// the action's document when the command table is derived, so showing a
// help page never parses a document.
#pragma once

#include <string>
#include <vector>

#include "pkg/docparser/docparser.h"

namespace qelvo::commands {

// "\nComplex Parameter:\n" and one line per top-level parameter that has
// members, each followed by its member lines; empty when none has members.
std::string complexParameterSection(const docparser::APIDoc& doc);

// "\nResponse Example:\n", the example without surrounding white space, and
// a line break; empty when nothing is left of the example.
std::string responseExampleSection(const docparser::APIDoc& doc);

// Appends the member lines of members (and theirs, four blanks deeper).
void formatChildrenTree(const std::vector<docparser::ParamDef>& members, const std::string& indent,
                        std::string& out);

}  // namespace qelvo::commands
