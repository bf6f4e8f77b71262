#include "cmd/version.h"

#include <ostream>

#include "cmd/messages.h"
#include "cmd/root.h"
#include "pkg/base/strings.h"

namespace qelvo::cmd {

std::unique_ptr<cli::Command> newVersionCommand() {
  auto command = std::make_unique<cli::Command>("version");
  command->SetShort(msg::kVersionShort);
  command->SetLong(msg::kVersionLong);
  command->SetRun([](cli::Command& self, const cli::Args&) {
    printVersion(self.OutOrStdout());
    return Status();  // the write's outcome is not a failure of the command
  });
  return command;
}

void printVersion(std::ostream& out) { out << Fill(msg::kVersionLine, {kVersion}); }

}  // namespace qelvo::cmd
