#include "pkg/find/rank.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace qelvo::find {
namespace {

// What a term holds of an entry, in a byte: the fields where it surely
// matches (low bits) and where it may (high bits; the texts must tell).
constexpr int kMaybeShift = 4;

int Sure(uint8_t cell) { return cell & ((1 << kMaybeShift) - 1); }
int Any(uint8_t cell) { return Sure(cell) | (cell >> kMaybeShift); }

// The best of the fields: the weights are powers of two, the name's the
// highest.
int Best(int levels) { return static_cast<int>(std::bit_floor(static_cast<unsigned>(levels))); }

struct Term {
  std::vector<KeyList> keys;  // where it surely matches
  std::vector<std::pair<std::string_view, std::vector<Posting>>> unsure;  // word, where it may match
  size_t postings = 0;  // under keys and unsure: what walking the term costs
};

// Where each term's words match; nullopt when the index cannot tell for
// one of them.
std::optional<std::vector<Term>> LookUp(const Index& index, const std::vector<TermWords>& alternatives) {
  std::vector<Term> terms(alternatives.size());
  for (size_t t = 0; t < alternatives.size(); ++t) {
    Term& term = terms[t];
    for (const std::string& word : alternatives[t].all) {
      std::optional<WordPostings> found = index.WordLookup(word);
      if (!found) return std::nullopt;
      for (KeyList list : found->sure_keys) {
        // Words of a term share keys ("network" and "networks"). An empty
        // list starts where the next key's does: the count tells them apart.
        auto same = [&](KeyList k) { return k.pos == list.pos && k.count == list.count; };
        if (std::any_of(term.keys.begin(), term.keys.end(), same)) continue;
        term.keys.push_back(list);
        term.postings += index.Holders(list);
      }
      if (found->maybe.empty()) continue;
      term.postings += found->maybe.size();
      term.unsure.emplace_back(word, std::move(found->maybe));
    }
  }
  return terms;
}

// The entries the term with the fewest postings may match, among which
// are all hits, and what every term holds of each. Only that term's
// postings are gathered by entry (a byte each); the other terms' lists are
// walked beside the candidates, in order, and a list of a nibble per entry
// is read at the candidates alone.
class Candidates {
 public:
  Candidates(const Index& index, const std::vector<Term>& terms,
             const std::vector<std::pair<uint32_t, uint32_t>>& ranges)
      : index_(index), terms_(terms.size()) {
    size_t driver = 0;
    for (size_t t = 1; t < terms.size(); ++t) {
      if (terms[t].postings < terms[driver].postings) driver = t;
    }
    Gather(terms[driver], driver, ranges);
    for (size_t t = 0; t < terms.size(); ++t) {
      if (t != driver) Walk(terms[t], t);
    }
  }

  // The texts tell where an unsure word matches, where that could change a
  // hit or its score.
  void Settle(const std::vector<Term>& terms, const LoadEntry& load) {
    std::unordered_map<uint32_t, Entry> loaded;
    for (size_t t = 0; t < terms.size(); ++t) {
      for (const auto& [word, postings] : terms[t].unsure) {
        size_t i = 0;
        for (const Posting& p : postings) {
          if (!Seek(p.id, &i) || (p.fields & ~Sure(At(i, t))) == 0 || !MayHit(i)) continue;
          auto it = loaded.find(p.id);
          if (it == loaded.end()) it = loaded.emplace(p.id, load(p.id)).first;
          At(i, t) |= static_cast<uint8_t>(WordFields(it->second, word));
        }
      }
    }
  }

  size_t size() const { return ids_.size(); }
  uint32_t id(size_t i) const { return ids_[i]; }
  const uint8_t* Cells(size_t i) const { return cells_.data() + i * terms_; }

 private:
  uint8_t& At(size_t i, size_t t) { return cells_[i * terms_ + t]; }

  bool MayHit(size_t i) const {
    const uint8_t* cells = Cells(i);
    return std::all_of(cells, cells + terms_, [](uint8_t c) { return Any(c) != 0; });
  }

  // Moves *i to the candidate id, or past where it would be; whether it is
  // one. Postings come in order of ids, so a walk moves forward only.
  bool Seek(uint32_t id, size_t* i) const {
    while (*i < ids_.size() && ids_[*i] < id) ++*i;
    return *i < ids_.size() && ids_[*i] == id;
  }

  void Gather(const Term& term, size_t t, const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
    const uint32_t n = index_.size();
    std::vector<uint8_t> by_entry(n, 0);
    // Through a pointer held here: stores of bytes could alias the
    // vector's own, which would then be read again at every posting.
    uint8_t* const held = by_entry.data();
    for (KeyList list : term.keys) {
      index_.ForEach(list, [held, n](Posting p) {
        if (p.id < n) held[p.id] |= static_cast<uint8_t>(p.fields);
      });
    }
    for (const auto& [word, postings] : term.unsure) {
      for (const Posting& p : postings) {
        if (p.id < n) held[p.id] |= static_cast<uint8_t>(p.fields << kMaybeShift);
      }
    }
    // The candidates in order, eight entries a step: most hold nothing.
    ids_.reserve(std::min<size_t>(term.postings, n));
    for (auto [first, last] : ranges) {
      uint32_t id = first;
      for (; id < last && id % 8 != 0; ++id) {
        if (held[id] != 0) ids_.push_back(id);
      }
      for (; last - id >= 8; id += 8) {
        uint64_t eight = 0;
        std::memcpy(&eight, held + id, 8);
        if (eight == 0) continue;
        for (uint32_t k = id; k < id + 8; ++k) {
          if (held[k] != 0) ids_.push_back(k);
        }
      }
      for (; id < last; ++id) {
        if (held[id] != 0) ids_.push_back(id);
      }
    }
    cells_.assign(ids_.size() * terms_, 0);
    for (size_t i = 0; i < ids_.size(); ++i) At(i, t) = held[ids_[i]];
  }

  void Walk(const Term& term, size_t t) {
    // No candidate: nothing to mark, and no cells to point into.
    if (ids_.empty()) return;
    // Through pointers held here: stores of bytes could alias the
    // vectors' own, which would then be read again at every posting.
    const uint32_t* const ids = ids_.data();
    const size_t count = ids_.size();
    uint8_t* const column = cells_.data() + t;
    const size_t stride = terms_;
    for (KeyList list : term.keys) {
      if (index_.IsDense(list)) {
        for (size_t i = 0; i < count; ++i) column[i * stride] |= static_cast<uint8_t>(index_.DenseFields(list, ids[i]));
        continue;
      }
      size_t i = 0;
      index_.ForEach(list, [&](Posting p) {
        while (i < count && ids[i] < p.id) ++i;
        if (i < count && ids[i] == p.id) column[i * stride] |= static_cast<uint8_t>(p.fields);
      });
    }
    for (const auto& [word, postings] : term.unsure) {
      size_t i = 0;
      for (const Posting& p : postings) {
        if (Seek(p.id, &i)) At(i, t) |= static_cast<uint8_t>(p.fields << kMaybeShift);
      }
    }
  }

  const Index& index_;
  size_t terms_;
  std::vector<uint32_t> ids_;  // in order
  std::vector<uint8_t> cells_;  // [candidate * terms + term]
};

// The score of a candidate when every term surely matches it, else 0.
int Score(const uint8_t* cells, size_t terms) {
  int score = 0;
  for (size_t t = 0; t < terms; ++t) {
    if (Sure(cells[t]) == 0) return 0;
    score += Best(Sure(cells[t]));
  }
  return score;
}

struct Ranked {
  uint32_t id = 0;
  int score = 0, extra = 0;
  NameTies ties;
  EntryRef ref;
};

}  // namespace

std::optional<Ranking> Rank(const Index& index, const std::vector<std::string>& terms, const Synonyms& synonyms,
                            std::string_view product, size_t limit, const LoadEntry& load) {
  std::vector<TermWords> alternatives;
  for (const std::string& term : terms) alternatives.push_back(Alternatives(term, synonyms));
  Ranking ranking;
  if (alternatives.empty()) return ranking;
  // A score is held in 16 bits; so many terms are left to the texts.
  if (alternatives.size() > UINT16_MAX / kName) return std::nullopt;
  std::optional<std::vector<Term>> words = LookUp(index, alternatives);
  if (!words) return std::nullopt;
  const size_t n_terms = words->size();
  std::vector<std::pair<uint32_t, uint32_t>> ranges =
      product.empty() ? std::vector<std::pair<uint32_t, uint32_t>>{{0, index.size()}} : index.ProductRanges(product);
  Candidates candidates(index, *words, ranges);
  candidates.Settle(*words, load);

  // Only hits scoring at least the limit-th best can be shown: a count of
  // hits per score finds that floor without keeping every hit.
  std::vector<size_t> per_score(kName * n_terms + 1, 0);
  std::vector<uint16_t> scores(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    scores[i] = static_cast<uint16_t>(Score(candidates.Cells(i), n_terms));
    if (scores[i] == 0) continue;
    ++per_score[scores[i]];
    ++ranking.total;
  }
  int floor = 1;
  if (limit != 0) {
    size_t better = 0;
    for (floor = static_cast<int>(per_score.size()) - 1; floor > 1; --floor) {
      better += per_score[floor];
      if (better >= limit) break;
    }
  }

  std::vector<Ranked> contenders;
  NameTieBreaker ties(alternatives);
  std::unordered_map<std::string_view, NameTies> tie_of_name;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (scores[i] < floor) continue;
    const uint8_t* cells = candidates.Cells(i);
    Ranked r;
    r.id = candidates.id(i);
    r.score = scores[i];
    for (size_t t = 0; t < n_terms; ++t) r.extra += Sure(cells[t]) - Best(Sure(cells[t]));
    r.ref = index.Ref(r.id);
    // Products share action names, and the name alone decides these.
    auto known = tie_of_name.find(r.ref.action);
    if (known == tie_of_name.end()) known = tie_of_name.emplace(r.ref.action, ties.Of(r.ref.action)).first;
    r.ties = known->second;
    contenders.push_back(r);
  }
  // Where ids go in the order of products and names, they break the last
  // tie without comparing either.
  auto better = [ordered = index.Ordered()](const Ranked& a, const Ranked& b) {
    auto key = [](const Ranked& r) {
      return std::make_tuple(-r.score, r.ties.uncovered_words, -r.ties.direct, -r.extra);
    };
    if (key(a) != key(b)) return key(a) < key(b);
    if (ordered) return a.id < b.id;
    return std::tie(a.ref.product, a.ref.action) < std::tie(b.ref.product, b.ref.action);
  };
  size_t shown = limit == 0 ? contenders.size() : std::min(limit, contenders.size());
  std::partial_sort(contenders.begin(), contenders.begin() + static_cast<std::ptrdiff_t>(shown), contenders.end(),
                    better);
  for (size_t i = 0; i < shown; ++i) ranking.shown.push_back(contenders[i].id);
  return ranking;
}

}  // namespace qelvo::find
