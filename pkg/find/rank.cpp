#include "pkg/find/rank.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <unordered_map>

namespace qelvo::find {
namespace {

// Per entry, the fields where a term surely matches (low bits) and where
// it may (high bits), one byte each.
constexpr int kMaybeShift = 4;

struct TermFields {
  std::vector<uint8_t> fields;
  std::vector<std::pair<std::string_view, std::vector<Posting>>> unsure;  // word, where it may match

  int Sure(uint32_t id) const { return fields[id] & ((1 << kMaybeShift) - 1); }
  int Any(uint32_t id) const { return Sure(id) | (fields[id] >> kMaybeShift); }
};

int Best(int levels) {
  for (int w : {kName, kSummary, kDescription, kParam}) {
    if (levels & w) return w;
  }
  return 0;
}

struct Ranked {
  uint32_t id = 0;
  int score = 0, extra = 0;
  NameTies ties;
  EntryRef ref;
};

bool Better(const Ranked& a, const Ranked& b) {
  auto key = [](const Ranked& r) {
    return std::make_tuple(-r.score, r.ties.uncovered_words, -r.ties.direct, -r.extra, r.ref.product, r.ref.action);
  };
  return key(a) < key(b);
}

// Each entry's score when every term matches it, else 0; term by term,
// in runs the compiler can widen, as it is the one pass over every entry.
std::vector<uint16_t> Scores(const std::vector<TermFields>& terms, uint32_t n) {
  std::vector<uint16_t> scores(n, 0);
  for (size_t t = 0; t < terms.size(); ++t) {
    const uint8_t* fields = terms[t].fields.data();
    uint16_t* score = scores.data();
    for (uint32_t id = 0; id < n; ++id) {
      // The highest of the sure bits: smeared down, less its lower half.
      uint16_t smeared = fields[id] & 0xF;
      smeared |= smeared >> 1;
      smeared |= smeared >> 2;
      auto best = static_cast<uint16_t>(smeared - (smeared >> 1));
      uint16_t alive = (best != 0) & (t == 0 || score[id] != 0);
      score[id] = static_cast<uint16_t>((score[id] + best) * alive);
    }
  }
  return scores;
}

int Extra(const std::vector<TermFields>& terms, uint32_t id) {
  int extra = 0;
  for (const TermFields& f : terms) extra += f.Sure(id) - Best(f.Sure(id));
  return extra;
}

}  // namespace

std::optional<Ranking> Rank(const Index& index, const std::vector<std::string>& terms, const Synonyms& synonyms,
                            std::string_view product, size_t limit, const LoadEntry& load) {
  std::vector<TermWords> alternatives;
  for (const std::string& term : terms) alternatives.push_back(Alternatives(term, synonyms));
  Ranking ranking;
  if (alternatives.empty()) return ranking;
  // A score is held in 16 bits; so many terms are left to the texts.
  if (alternatives.size() > UINT16_MAX / kName) return std::nullopt;
  const uint32_t n = index.size();
  std::vector<TermFields> fields(alternatives.size());
  for (size_t t = 0; t < alternatives.size(); ++t) {
    TermFields& f = fields[t];
    f.fields.assign(n, 0);
    for (const std::string& word : alternatives[t].all) {
      std::optional<WordPostings> found = index.WordLookup(word);
      if (!found) return std::nullopt;
      for (const std::string& key : found->sure_keys) index.OrFields(key, f.fields.data());
      for (const Posting& p : found->maybe) {
        if (p.id < n) f.fields[p.id] |= static_cast<uint8_t>(p.fields << kMaybeShift);
      }
      if (!found->maybe.empty()) f.unsure.emplace_back(word, std::move(found->maybe));
    }
  }
  auto in_product = [&](uint32_t id) { return product.empty() || index.Ref(id).product == product; };
  auto may_hit = [&](uint32_t id) {
    for (const TermFields& f : fields) {
      if (f.Any(id) == 0) return false;
    }
    return in_product(id);
  };

  // The texts tell where an unsure word matches, where that could change a
  // hit or its score.
  std::unordered_map<uint32_t, Entry> loaded;
  for (TermFields& f : fields) {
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
  std::vector<uint16_t> scores = Scores(fields, n);
  std::vector<size_t> per_score(kName * alternatives.size() + 1, 0);
  for (uint32_t id = 0; id < n; ++id) {
    if (scores[id] == 0 || !in_product(id)) continue;
    ++per_score[scores[id]];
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
  for (uint32_t id = 0; id < n; ++id) {
    if (scores[id] < floor || !in_product(id)) continue;
    Ranked r;
    r.id = id;
    r.score = scores[id];
    r.extra = Extra(fields, id);
    r.ref = index.Ref(id);
    // Products share action names, and the name alone decides these.
    auto known = tie_of_name.find(r.ref.action);
    if (known == tie_of_name.end()) known = tie_of_name.emplace(r.ref.action, ties.Of(r.ref.action)).first;
    r.ties = known->second;
    contenders.push_back(r);
  }
  size_t shown = limit == 0 ? contenders.size() : std::min(limit, contenders.size());
  std::partial_sort(contenders.begin(), contenders.begin() + static_cast<std::ptrdiff_t>(shown), contenders.end(),
                    Better);
  for (size_t i = 0; i < shown; ++i) ranking.shown.push_back(contenders[i].id);
  return ranking;
}

}  // namespace qelvo::find
