// The "version" command.
#pragma once

#include <memory>
#include <ostream>

#include "pkg/cli/command.h"

namespace qelvo::cmd {

std::unique_ptr<cli::Command> newVersionCommand();

// The line both `version` and the root's --version print.
void printVersion(std::ostream& out);

}  // namespace qelvo::cmd
