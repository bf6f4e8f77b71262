// The root command "qelvo-cli": its global flags, the built-in commands and
// Execute, which turns every failure into "错误: ..." and exit code 1 (2 for a
// catalogue holding a parameter type outside the known set; or the code the
// error carries, see pkg/base/exit_status.h).
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cmd/action.h"
#include "cmd/invocation.h"
#include "pkg/cli/command.h"

namespace qelvo::cmd {

inline constexpr char kVersion[] = "0.1.0";

// The root with the built-in commands and the global flags, no catalogue.
// The flags are parsed into invocation, which must outlive the root.
std::unique_ptr<cli::Command> NewRootCommand(Invocation& invocation);

// The whole program on the words after its name: builds the tree, runs the
// chosen command and returns the exit code. out and err replace the
// standard streams (tests).
int Execute(const Catalogue& catalogue, std::vector<std::string> args, std::ostream& out,
            std::ostream& err);
// Execute for the process's single run: the tree is left for the system to
// reclaim at exit, which costs nothing, where taking it apart would cost a
// noticeable part of a short command's time.
int ExecuteOnce(const Catalogue& catalogue, std::vector<std::string> args, std::ostream& out,
                std::ostream& err);

// The catalogue built into the executable.
const Catalogue& EmbeddedCatalogue();

}  // namespace qelvo::cmd
