// Offline search of the catalogue: which actions a few words describe.
//
// Each term of a query stands for itself and the words of its synonym
// groups; a term matches an action when one of those words occurs in one of
// its fields. English words match whole words (action names and other ASCII
// text split at capitals and non-letters, a plural "s" or "es" allowed);
// other words match by substring. Every term must match.
//
// Ranking: a term scores for each field kind where it matches, a match in
// the action name above one in the summary, above the description, above
// the parameters (8, 4, 2, 1, so a name match outweighs all others of that
// term); then fewer name words that no term covers (DescribeVpcs before
// DescribeVpcPeerings for "list vpc"); then product code and action name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/find/synonyms.h"

namespace qelvo::find {

struct Param {
  std::string_view name;
  std::string description;
};

struct Entry {
  std::string_view product;       // code
  std::string_view product_name;  // display name
  std::string_view action;
  std::string_view summary;
  std::string description;
  std::vector<Param> params;
};

struct Hit {
  const Entry* entry = nullptr;
  int score = 0;
  int uncovered_words = 0;
  // Where the terms matched: "name", "summary", "description",
  // "param:<name>", in that order, each once.
  std::vector<std::string> matched;
};

// The hits for terms among entries, best first.
std::vector<Hit> Search(const std::vector<Entry>& entries, const std::vector<std::string>& terms,
                        const Synonyms& synonyms);

// Whether the English word (lower case) occurs in text as whole words.
bool MatchesWords(std::string_view text, std::string_view word);

}  // namespace qelvo::find
