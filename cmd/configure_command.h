// The "configure" command: asks for the settings and writes the settings
// file; its sub-commands list, get, set and list-profiles read and write
// single settings.
#pragma once

#include <memory>
#include <string_view>

#include "cmd/invocation.h"
#include "pkg/cli/command.h"

namespace qelvo::cmd {

std::unique_ptr<cli::Command> newConfigureCommand(Invocation& invocation);

// The profile names of the default settings file that start with partial:
// a completion request runs no pre-run, so it reads the file itself.
cli::Completions completeProfileNames(std::string_view partial);

}  // namespace qelvo::cmd
