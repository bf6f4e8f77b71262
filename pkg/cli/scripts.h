// Shell completion scripts for a command tree.
//
// The scripts hold no command names: they ask the program at every
// completion through the hidden request command (complete.h), so they stay
// small, load at once and do not go stale; zsh, fish and PowerShell show
// the descriptions it sends.
//
// The program is called by the name that was typed (first word of the
// command line); completion is registered for the root command's name.
#pragma once

#include <iosfwd>

namespace qelvo::cli {

class Command;

void GenBashCompletion(Command& root, std::ostream& out);
void GenZshCompletion(Command& root, std::ostream& out);
void GenFishCompletion(Command& root, std::ostream& out);
void GenPowerShellCompletion(Command& root, std::ostream& out);

}  // namespace qelvo::cli
