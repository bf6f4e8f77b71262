#include "pkg/find/search.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "pkg/find/words.h"

namespace qelvo::find {
namespace {

// The end of a whole-word match of word at a word start, allowing a plural
// ending; npos when there is none.
size_t WordMatchEnd(std::string_view t, size_t at, std::string_view word) {
  if (!IsWordStart(t, at) || !SameFolded(t, at, word)) return std::string_view::npos;
  size_t j = at + word.size();
  if (IsWordEnd(t, j)) return j;
  for (std::string_view plural : {"s", "es"}) {
    if (SameFolded(t, j, plural) && IsWordEnd(t, j + plural.size())) return j + plural.size();
  }
  return std::string_view::npos;
}

bool IsAscii(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return (c & 0x80) == 0; });
}

// Whether matches(i) holds at some i where the byte of t, folded, is
// first. find (memchr) skips to those places far faster than a look at
// every byte: most texts a query is tried on are long and do not match.
template <typename Matches>
bool AnyAtFolded(std::string_view t, char first, Matches&& matches) {
  constexpr size_t npos = std::string_view::npos;
  if (IsUpper(first)) return false;  // a folded byte is never a capital
  char upper = IsLower(first) ? static_cast<char>(first - 'a' + 'A') : first;
  size_t lower_at = t.find(first), upper_at = upper == first ? npos : t.find(upper);
  for (size_t i = std::min(lower_at, upper_at); i != npos; i = std::min(lower_at, upper_at)) {
    if (matches(i)) return true;
    if (i == lower_at) {
      lower_at = t.find(first, i + 1);
    } else {
      upper_at = t.find(upper, i + 1);
    }
  }
  return false;
}

bool ContainsFolded(std::string_view t, std::string_view word) {
  bool letters = std::any_of(word.begin(), word.end(), IsLower);
  if (!letters) return t.find(word) != std::string_view::npos;
  return AnyAtFolded(t, word[0], [&](size_t i) { return SameFolded(t, i, word); });
}

bool Matches(std::string_view text, std::string_view word) {
  if (word.find('*') != std::string_view::npos) return false;
  return IsAscii(word) ? MatchesWords(text, word) : ContainsFolded(text, word);
}

// The singular a plural term most likely stands for ("networks", "policies").
std::string Singular(std::string_view term) {
  std::string s(term);
  if (s.size() > 4 && s.ends_with("ies")) return s.substr(0, s.size() - 3) + "y";
  if (s.size() > 3 && s.ends_with('s') && !s.ends_with("ss")) return s.substr(0, s.size() - 1);
  return s;
}

std::string Folded(std::string_view term) {
  std::string s(term);
  for (char& c : s) c = Lower(c);
  return s;
}

// Word starts of the action name and whether a term covered each.
struct NameWords {
  explicit NameWords(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
      if (IsWordStart(name, i)) starts.push_back(i);
    }
    covered.assign(starts.size(), false);
  }
  void Cover(size_t from, size_t to) {
    for (size_t k = 0; k < starts.size(); ++k) {
      if (starts[k] >= from && starts[k] < to) covered[k] = true;
    }
  }
  int Uncovered() const { return static_cast<int>(std::count(covered.begin(), covered.end(), false)); }

  std::vector<size_t> starts;
  std::vector<bool> covered;
};

// Whether a word matches the name, noting the name words it covers.
bool MatchName(std::string_view name, std::string_view word, NameWords* words) {
  if (word.find('*') != std::string_view::npos) {
    if (!MatchesPattern(name, word)) return false;
    words->Cover(0, word.find('*'));
    return true;
  }
  if (!IsAscii(word)) return false;
  bool found = false;
  for (size_t at : words->starts) {
    size_t end = WordMatchEnd(name, at, word);
    if (end == std::string_view::npos) continue;
    words->Cover(at, end);
    found = true;
  }
  return found;
}

void Note(std::vector<std::string>* matched, std::string place) {
  if (matched == nullptr) return;
  if (std::find(matched->begin(), matched->end(), place) == matched->end()) {
    matched->push_back(std::move(place));
  }
}

// Where one term matched: a bit per field kind (Weight), and whether the
// term itself, not a synonym, matched the action name.
struct TermMatch {
  int levels = 0;
  bool direct_in_name = false;
};

// The words of a term that may occur in an entry, a bit each, in the order
// of TermWords::all; words past the bits are always tried.
using LiveWords = uint64_t;
constexpr LiveWords kAllLive = ~LiveWords{0};

bool IsLive(LiveWords live, size_t word) { return word >= 64 || ((live >> word) & 1) != 0; }

TermMatch MatchTerm(const Entry& e, const TermWords& words, LiveWords live, NameWords* name_words,
                    std::vector<std::string>* matched) {
  TermMatch m;
  auto any = [&](auto&& match) {
    for (size_t j = 0; j < words.all.size(); ++j) {
      if (IsLive(live, j) && match(words.all[j])) return true;
    }
    return false;
  };
  bool in_name = false;
  for (size_t j = 0; j < words.all.size(); ++j) {
    if (IsLive(live, j)) in_name = MatchName(e.action, words.all[j], name_words) || in_name;
  }
  if (in_name) {
    m.levels |= kName;
    Note(matched, "name");
    m.direct_in_name = std::any_of(words.direct.begin(), words.direct.end(), [&](const std::string& w) {
      size_t j = std::find(words.all.begin(), words.all.end(), w) - words.all.begin();
      return IsLive(live, j) && MatchName(e.action, w, name_words);
    });
  }
  if (any([&](const std::string& w) { return Matches(e.summary, w); })) {
    m.levels |= kSummary;
    Note(matched, "summary");
  }
  if (any([&](const std::string& w) {
        return Matches(e.description, w) || Matches(e.product, w) || Matches(e.product_name, w);
      })) {
    m.levels |= kDescription;
    Note(matched, "description");
  }
  for (const Param& p : e.params) {
    if (any([&](const std::string& w) { return Matches(p.name, w) || Matches(p.description, w); })) {
      m.levels |= kParam;
      Note(matched, "param:" + std::string(p.name));
    }
  }
  return m;
}

int Best(int levels) {
  for (int w : {kName, kSummary, kDescription, kParam}) {
    if (levels & w) return w;
  }
  return 0;
}

// Every text of the entry folded into one, for a quick look whether a term
// can match at all before the field-by-field match: most entries match no
// term, and one search of one text is what they cost then.
void Fold(const Entry& e, std::string* blob) {
  blob->clear();
  auto add = [blob](std::string_view text) {
    for (char c : text) blob->push_back(Lower(c));
    blob->push_back('\n');
  };
  add(e.action);
  add(e.summary);
  add(e.description);
  add(e.product);
  add(e.product_name);
  for (const Param& p : e.params) {
    add(p.name);
    add(p.description);
  }
}

bool MayMatch(const Entry& e, std::string_view blob, const TermWords& words) {
  return std::any_of(words.all.begin(), words.all.end(), [&](const std::string& w) {
    if (w.find('*') != std::string::npos) return MatchesPattern(e.action, w);
    return blob.find(w) != std::string_view::npos;
  });
}

bool Better(const Hit& a, const Hit& b) {
  auto key = [](const Hit& h) {
    return std::make_tuple(-h.score, h.uncovered_words, -h.direct, -h.extra, h.entry->product, h.entry->action);
  };
  return key(a) < key(b);
}

// The hit of e, each term trying only its live words.
std::optional<Hit> MatchLive(const Entry& e, const std::vector<TermWords>& alternatives,
                             const std::vector<LiveWords>& live) {
  Hit hit;
  hit.entry = &e;
  NameWords name_words(e.action);
  for (size_t t = 0; t < alternatives.size(); ++t) {
    TermMatch m = MatchTerm(e, alternatives[t], live[t], &name_words, &hit.matched);
    if (m.levels == 0) return std::nullopt;
    hit.score += Best(m.levels);
    hit.extra += m.levels - Best(m.levels);
    hit.direct += m.direct_in_name ? 1 : 0;
  }
  hit.uncovered_words = name_words.Uncovered();
  return hit;
}

}  // namespace

TermWords Alternatives(std::string_view term, const Synonyms& synonyms) {
  TermWords words;
  words.direct.push_back(Folded(term));
  std::string singular = Singular(words.direct[0]);
  if (singular != words.direct[0]) words.direct.push_back(singular);
  for (const auto& d : words.direct) {
    for (auto& w : synonyms.Expand(d)) {
      if (std::find(words.all.begin(), words.all.end(), w) == words.all.end()) words.all.push_back(std::move(w));
    }
  }
  return words;
}

bool MatchesWords(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  return AnyAtFolded(text, word[0], [&](size_t i) { return WordMatchEnd(text, i, word) != std::string_view::npos; });
}

std::vector<Hit> Search(const std::vector<Entry>& entries, const std::vector<std::string>& terms,
                        const Synonyms& synonyms, const MayHold& may_hold) {
  std::vector<TermWords> alternatives;
  for (const auto& term : terms) alternatives.push_back(Alternatives(term, synonyms));
  std::vector<Hit> hits;
  if (alternatives.empty()) return hits;
  std::string blob;
  std::vector<LiveWords> live(alternatives.size(), kAllLive);
  for (const Entry& e : entries) {
    // The index already narrowed the entries to those that may match.
    if (!may_hold) {
      Fold(e, &blob);
      bool may = std::all_of(alternatives.begin(), alternatives.end(),
                             [&](const TermWords& words) { return MayMatch(e, blob, words); });
      if (!may) continue;
    } else {
      size_t at = static_cast<size_t>(&e - entries.data());
      for (size_t t = 0; t < alternatives.size(); ++t) {
        live[t] = kAllLive;
        for (size_t j = 0; j < alternatives[t].all.size() && j < 64; ++j) {
          if (!may_hold(at, alternatives[t].all[j])) live[t] &= ~(LiveWords{1} << j);
        }
      }
    }
    if (std::optional<Hit> hit = MatchLive(e, alternatives, live)) hits.push_back(std::move(*hit));
  }
  std::sort(hits.begin(), hits.end(), Better);
  return hits;
}

std::optional<Hit> MatchEntry(const Entry& e, const std::vector<TermWords>& terms) {
  if (terms.empty()) return std::nullopt;
  return MatchLive(e, terms, std::vector<LiveWords>(terms.size(), kAllLive));
}

int WordFields(const Entry& e, std::string_view word) {
  NameWords name_words(e.action);
  TermWords words{{}, {std::string(word)}};
  return MatchTerm(e, words, kAllLive, &name_words, nullptr).levels;
}

NameTieBreaker::NameTieBreaker(const std::vector<TermWords>& terms) {
  for (const TermWords& words : terms) {
    std::vector<Word>& term = terms_.emplace_back();
    for (const std::string& w : words.all) {
      // Other text never matches a name (MatchName).
      if (w.find('*') == std::string::npos && !IsAscii(w)) continue;
      bool direct = std::find(words.direct.begin(), words.direct.end(), w) != words.direct.end();
      term.push_back({w, direct});
    }
  }
}

NameTies NameTieBreaker::Of(std::string_view action) const {
  NameTies ties;
  NameWords name_words(action);
  for (const std::vector<Word>& words : terms_) {
    bool direct = false;
    for (const Word& w : words) {
      bool in_name = MatchName(action, w.text, &name_words);
      direct = direct || (in_name && w.direct);
    }
    ties.direct += direct ? 1 : 0;
  }
  ties.uncovered_words = name_words.Uncovered();
  return ties;
}

}  // namespace qelvo::find
