#include "pkg/find/rank.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace qelvo::find {
namespace {

// Per entry, the fields where a term surely matches and where it may.
struct TermFields {
  std::vector<uint8_t> sure, maybe;
  std::vector<std::pair<std::string_view, std::vector<Posting>>> unsure;  // word, where it may match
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

// Only hits scoring at least the limit-th best score can be shown; the
// name's tie-breaks are worked out for those alone.
void KeepContenders(std::vector<Ranked>* hits, size_t limit) {
  if (limit == 0 || hits->size() <= limit) return;
  std::vector<int> scores;
  scores.reserve(hits->size());
  for (const Ranked& r : *hits) scores.push_back(r.score);
  std::nth_element(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(limit - 1), scores.end(),
                   std::greater<>());
  int floor = scores[limit - 1];
  std::erase_if(*hits, [floor](const Ranked& r) { return r.score < floor; });
}

}  // namespace

std::optional<Ranking> Rank(const Index& index, const std::vector<std::string>& terms, const Synonyms& synonyms,
                            std::string_view product, size_t limit, const LoadEntry& load) {
  std::vector<TermWords> alternatives;
  for (const std::string& term : terms) alternatives.push_back(Alternatives(term, synonyms));
  Ranking ranking;
  if (alternatives.empty()) return ranking;
  const uint32_t n = index.size();
  std::vector<TermFields> fields(alternatives.size());
  for (size_t t = 0; t < alternatives.size(); ++t) {
    fields[t].sure.assign(n, 0);
    fields[t].maybe.assign(n, 0);
    for (const std::string& word : alternatives[t].all) {
      std::optional<WordPostings> found = index.WordLookup(word);
      if (!found) return std::nullopt;
      for (const Posting& p : found->sure) fields[t].sure[p.id] |= static_cast<uint8_t>(p.fields);
      for (const Posting& p : found->maybe) fields[t].maybe[p.id] |= static_cast<uint8_t>(p.fields);
      if (!found->maybe.empty()) fields[t].unsure.emplace_back(word, std::move(found->maybe));
    }
  }
  auto in_product = [&](uint32_t id) { return product.empty() || index.Ref(id).product == product; };
  auto may_hit = [&](uint32_t id) {
    for (const TermFields& f : fields) {
      if ((f.sure[id] | f.maybe[id]) == 0) return false;
    }
    return in_product(id);
  };

  // The texts tell where an unsure word matches, where that could change a
  // hit or its score.
  std::unordered_map<uint32_t, Entry> loaded;
  for (TermFields& f : fields) {
    for (const auto& [word, postings] : f.unsure) {
      for (const Posting& p : postings) {
        if ((p.fields & ~f.sure[p.id]) == 0 || !may_hit(p.id)) continue;
        auto it = loaded.find(p.id);
        if (it == loaded.end()) it = loaded.emplace(p.id, load(p.id)).first;
        f.sure[p.id] |= static_cast<uint8_t>(WordFields(it->second, word));
      }
    }
  }

  std::vector<Ranked> hits;
  for (uint32_t id = 0; id < n; ++id) {
    Ranked r;
    r.id = id;
    bool all = true;
    for (const TermFields& f : fields) {
      int levels = f.sure[id];
      if (levels == 0) {
        all = false;
        break;
      }
      r.score += Best(levels);
      r.extra += levels - Best(levels);
    }
    if (all && in_product(id)) hits.push_back(r);
  }
  ranking.total = hits.size();
  KeepContenders(&hits, limit);
  for (Ranked& r : hits) {
    r.ref = index.Ref(r.id);
    r.ties = NameTiesOf(r.ref.action, alternatives);
  }
  size_t shown = limit == 0 ? hits.size() : std::min(limit, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(shown), hits.end(), Better);
  for (size_t i = 0; i < shown; ++i) ranking.shown.push_back(hits[i].id);
  return ranking;
}

}  // namespace qelvo::find
