// Completion at the shell's request.
//
// The zsh, fish and PowerShell scripts (scripts.h) hold no command names:
// at every completion they run the program again with the hidden request
// command, which builds the tree as usual and answers:
//
//   request:  <program> __complete <word>... <partial>
//             the words typed after the program name, unquoted, and last
//             the word under the cursor (an empty argument when the cursor
//             stands after a blank).
//   answer:   on the standard output, one line per candidate,
//               <candidate>[<TAB><description>]
//             (only the first line of a description is sent), then one last
//             line ":<directive>", the sum of these bits:
//               1  error: nothing can be completed, offer nothing at all
//               2  no space: do not add a blank after the completed word
//               4  no files: do not fall back to file names when no
//                  candidate fits
//             A directive of 0 lets the shell complete file names when the
//             list is empty (e.g. the value of a text flag).
//   exit:     always 0; the persistent pre-run is not run for a request.
//
// What is offered, from the command reached by the words (sub-command names
// and aliases lead down the tree while no positional word was met; flags and
// their values are skipped; after "--" every word is positional):
//   - for the value of a flag that expects one (the next word), or of any
//     flag after "--name=": the candidates of its own value completion
//     function (Command::SetFlagValueCompletion, nearest up the tree), else
//     of the nearest flag-value completer (Command::SetFlagValueCompleter),
//     else nothing, directive 0; after "--name=" each candidate is the
//     whole word;
//   - for a partial word beginning with "-": the visible flags of the
//     command not given yet (own first, then inherited, each group by name),
//     in "--name" and "-s" form, described by their usage; directive 4;
//   - otherwise: while no positional word was given, the visible
//     sub-commands with their short help, then the valid arguments
//     (directive 4 when the command has either); else, with a completion
//     function, its candidates and directive; else nothing, directive 0.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::cli {

class Command;

inline constexpr std::string_view kCompleteRequestCommand = "__complete";

enum CompDirective : unsigned {
  kCompDefault = 0,
  kCompError = 1,
  kCompNoSpace = 2,
  kCompNoFileComp = 4,
};

struct Completion {
  std::string value;
  std::string description;
};

struct Completions {
  std::vector<Completion> items;
  unsigned directive = kCompDefault;
};

// Answers a request: words are those typed after the program name, the last
// one being the partial word (none at all means completing "" at the root).
Completions Complete(Command& root, const std::vector<std::string>& words);

// Writes an answer in the protocol's form.
void WriteCompletions(const Completions& completions, std::ostream& out);

}  // namespace qelvo::cli
