// The table of words that find treats as one (synonyms.txt, embedded at
// build time): a query term stands for every word of its groups.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelvo::find {

class Synonyms {
 public:
  // One group per line, words separated by blanks; "#" starts a comment.
  static Synonyms Parse(std::string_view text);
  // The table built into the program.
  static const Synonyms& Builtin();

  // The words that stand for term (lower case), term itself first; words
  // of every group that holds it, each once.
  std::vector<std::string> Expand(std::string_view term) const;
  // Every word of the table, each once.
  std::vector<std::string> Words() const;

 private:
  std::vector<std::vector<std::string>> groups_;
};

}  // namespace qelvo::find
