// "Did you mean" suggestions for a mistyped sub-command name.
#include <algorithm>
#include <vector>

#include "pkg/base/strings.h"
#include "pkg/cli/command.h"
#include "pkg/cli/messages.h"

namespace qelvo::cli {
namespace {

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Edit distance over bytes, of the lower-cased texts.
int Levenshtein(std::string_view a, std::string_view b) {
  // Two rows stand for the full table: prev holds the distances from the first i-1 bytes of s to
  // each prefix of t. "sbu" against "sub" gives 2, two substitutions.
  std::string s = ToLower(a), t = ToLower(b);
  std::vector<int> prev(t.size() + 1), cur(t.size() + 1);
  for (size_t j = 0; j <= t.size(); ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= s.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j <= t.size(); ++j) {
      int substitute = prev[j - 1] + (s[i - 1] == t[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, substitute});
    }
    // After the swap prev holds row i, so prev[t.size()] is the answer once every row is done.
    std::swap(prev, cur);
  }
  return prev[t.size()];
}

std::vector<std::string> Suggest(Command& cmd, std::string_view typed, int distance) {
  std::vector<std::string> out;
  // Lower-cased once here for the prefix test; Levenshtein lowers both texts itself.
  std::string lowered = ToLower(typed);
  for (const auto& c : cmd.Commands()) {
    if (!c->IsAvailableCommand()) continue;
    bool close = Levenshtein(typed, c->Name()) <= distance;
    // A name is offered when it is within distance or when it starts with the typed text, ignoring
    // ASCII case.
    if (close || ToLower(c->Name()).starts_with(lowered)) out.emplace_back(c->Name());
  }
  return out;
}

}  // namespace

std::vector<std::string> Command::SuggestionsFor(std::string_view typed) {
  return Suggest(*this, typed, suggestions_min_distance_);
}

std::string Command::FindSuggestions(std::string_view typed) {
  if (disable_suggestions_) return "";
  // A distance of zero or less falls back to 2; SuggestionsFor passes the field unchanged.
  int distance = suggestions_min_distance_ > 0 ? suggestions_min_distance_ : 2;
  std::vector<std::string> names = Suggest(*this, typed, distance);
  if (names.empty()) return "";
  std::string out(msg::kDidYouMean);
  // Each name goes on its own tab-indented line after the kDidYouMean text.
  for (const auto& name : names) out += "\t" + name + "\n";
  return out;
}

}  // namespace qelvo::cli
