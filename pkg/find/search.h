// Offline search of the catalogue: which actions a few words describe.
//
// Each term of a query stands for itself and the words of its synonym
// groups; a term matches an action when one of those words occurs in one of
// its fields. English words match whole words (action names and other ASCII
// text split at capitals and non-letters, a plural "s" or "es" allowed);
// other words match by substring. Every term must match.
//
// Ranking: each term scores by the best field it matches, the action name
// above the summary, above the description, above the parameters; then
// fewer name words that no term covers (DescribeVpcs before
// DescribeVpcPeerings for "list vpc"); then more terms found in the name as
// typed rather than through a synonym; then more matches in the other
// fields; then product code and action name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/find/synonyms.h"

namespace qelvo::find {

struct Param {
  std::string_view name;
  std::string_view description;
};

struct Entry {
  std::string_view product;       // code
  std::string_view product_name;  // display name
  std::string_view action;
  std::string_view summary;
  std::string description;
  std::vector<Param> params;
};

// The fields a word may match, a bit each; a term scores by its best.
enum Weight { kParam = 1, kDescription = 2, kSummary = 4, kName = 8 };

struct Hit {
  const Entry* entry = nullptr;
  int score = 0;            // the sum of each term's best field (8, 4, 2, 1)
  int uncovered_words = 0;  // words of the action name no term matched
  int direct = 0;           // terms that matched the name as typed
  int extra = 0;            // the terms' matches in their other fields
  // Where the terms matched: "name", "summary", "description",
  // "param:<name>", in that order, each once.
  std::vector<std::string> matched;
};

// The words a term stands for: itself and its singular (the direct ones),
// then the words of their synonym groups; all holds direct.
struct TermWords {
  std::vector<std::string> direct;
  std::vector<std::string> all;
};
TermWords Alternatives(std::string_view term, const Synonyms& synonyms);

// Whether the word may occur in entries[entry]; false only where it
// cannot (the search index knows), so the search need not look for it.
using MayHold = std::function<bool(size_t entry, std::string_view word)>;

// The hits for terms among entries, best first.
std::vector<Hit> Search(const std::vector<Entry>& entries, const std::vector<std::string>& terms,
                        const Synonyms& synonyms, const MayHold& may_hold = nullptr);

// Whether the English word (lower case) occurs in text as whole words.
bool MatchesWords(std::string_view text, std::string_view word);

// The fields of e (Weight bits) where word matches.
int WordFields(const Entry& e, std::string_view word);

// The hit e is for the terms' words, or nullopt when a term misses it.
std::optional<Hit> MatchEntry(const Entry& e, const std::vector<TermWords>& terms);

// The tie-breaks that need only the action name: the name's words no
// term covers, and the terms that matched the name as typed.
struct NameTies {
  int uncovered_words = 0;
  int direct = 0;
};
class NameTieBreaker {
 public:
  // The words that can match a name are picked once, for many names.
  explicit NameTieBreaker(const std::vector<TermWords>& terms);
  NameTies Of(std::string_view action) const;

 private:
  struct Word {
    std::string_view text;
    bool direct = false;
  };
  std::vector<std::vector<Word>> terms_;
};

}  // namespace qelvo::find
