#include "pkg/find/rank.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace qelvo::find {
namespace {

// Per entry, the fields where a term surely matches (low bits) and where
// it may (high bits), one byte each.
constexpr int kMaybeShift = 4;

struct Term {
  std::vector<KeyList> keys;  // where it surely matches
  std::vector<std::pair<std::string_view, std::vector<Posting>>> unsure;  // word, where it may match
  size_t postings = 0;  // under keys and unsure: what walking the term costs
  std::vector<uint8_t> fields;

  int Sure(uint32_t id) const { return fields[id] & ((1 << kMaybeShift) - 1); }
  int Any(uint32_t id) const { return Sure(id) | (fields[id] >> kMaybeShift); }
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
        // Words of a term share keys ("network" and "networks").
        if (std::any_of(term.keys.begin(), term.keys.end(), [&](KeyList k) { return k.pos == list.pos; })) continue;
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

// The best of the fields: the weights are powers of two, the name's the
// highest.
int Best(int levels) { return static_cast<int>(std::bit_floor(static_cast<unsigned>(levels))); }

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
  std::optional<std::vector<Term>> looked_up = LookUp(index, alternatives);
  if (!looked_up) return std::nullopt;
  std::vector<Term>& fields = *looked_up;
  const uint32_t n = index.size();
  for (Term& f : fields) f.fields.assign(n, 0);

  // The term with the fewest postings names the candidates, every hit
  // among them; the other terms' postings only add to what is known of
  // them, and a list of a nibble per entry is read at the candidates alone.
  auto driver = std::min_element(fields.begin(), fields.end(),
                                 [](const Term& a, const Term& b) { return a.postings < b.postings; });
  std::vector<std::pair<uint32_t, uint32_t>> ranges = product.empty()
                                                          ? std::vector<std::pair<uint32_t, uint32_t>>{{0, n}}
                                                          : index.ProductRanges(product);
  std::vector<uint32_t> candidates;
  // Through pointers held here: stores of bytes could alias the vectors'
  // own, which would be read again at every posting.
  uint8_t* const named = driver->fields.data();
  // Whether id, not yet a candidate, becomes one.
  auto admit = [&](uint32_t id) {
    bool in_product = product.empty() || std::any_of(ranges.begin(), ranges.end(), [id](const auto& r) {
                        return id >= r.first && id < r.second;
                      });
    if (in_product) candidates.push_back(id);
    return in_product;
  };
  auto note = [&](uint32_t id, uint8_t bits) {
    if (id >= n || bits == 0 || (named[id] == 0 && !admit(id))) return;
    named[id] |= bits;
  };
  for (KeyList list : driver->keys) {
    index.ForEach(list, [&](Posting p) { note(p.id, static_cast<uint8_t>(p.fields)); });
  }
  for (const auto& [word, postings] : driver->unsure) {
    for (const Posting& p : postings) note(p.id, static_cast<uint8_t>(p.fields << kMaybeShift));
  }
  for (auto f = fields.begin(); f != fields.end(); ++f) {
    if (f == driver) continue;
    uint8_t* const held = f->fields.data();
    for (KeyList list : f->keys) {
      if (index.IsDense(list)) {
        for (uint32_t id : candidates) held[id] |= static_cast<uint8_t>(index.DenseFields(list, id));
      } else {
        index.ForEach(list, [held, n](Posting p) {
          if (p.id < n) held[p.id] |= static_cast<uint8_t>(p.fields);
        });
      }
    }
    for (const auto& [word, postings] : f->unsure) {
      for (const Posting& p : postings) {
        if (p.id < n) held[p.id] |= static_cast<uint8_t>(p.fields << kMaybeShift);
      }
    }
  }
  auto may_hit = [&](uint32_t id) {
    return std::all_of(fields.begin(), fields.end(), [id](const Term& f) { return f.Any(id) != 0; });
  };

  // The texts tell where an unsure word matches, where that could change a
  // hit or its score.
  std::unordered_map<uint32_t, Entry> loaded;
  for (Term& f : fields) {
    for (const auto& [word, postings] : f.unsure) {
      for (const Posting& p : postings) {
        if (p.id >= n || (p.fields & ~f.Sure(p.id)) == 0 || !may_hit(p.id)) continue;
        auto it = loaded.find(p.id);
        if (it == loaded.end()) it = loaded.emplace(p.id, load(p.id)).first;
        f.fields[p.id] |= static_cast<uint8_t>(WordFields(it->second, word));
      }
    }
  }

  // Only hits scoring at least the limit-th best can be shown: a count of
  // hits per score finds that floor without keeping every hit.
  std::vector<int> scores(candidates.size(), 0);
  std::vector<size_t> per_score(kName * fields.size() + 1, 0);
  for (size_t i = 0; i < candidates.size(); ++i) {
    int score = 0;
    for (const Term& f : fields) {
      int sure = f.Sure(candidates[i]);
      if (sure == 0) {
        score = 0;
        break;
      }
      score += Best(sure);
    }
    scores[i] = score;
    if (score == 0) continue;
    ++per_score[score];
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
    Ranked r;
    r.id = candidates[i];
    r.score = scores[i];
    for (const Term& f : fields) r.extra += f.Sure(r.id) - Best(f.Sure(r.id));
    r.ref = index.Ref(r.id);
    // Products share action names, and the name alone decides these.
    auto known = tie_of_name.find(r.ref.action);
    if (known == tie_of_name.end()) known = tie_of_name.emplace(r.ref.action, ties.Of(r.ref.action)).first;
    r.ties = known->second;
    contenders.push_back(r);
  }
  // Where ids go in the order of products and names, they break the last
  // tie without reading either.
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
