// Ranking from the search index alone. The postings say in which fields
// each entry holds each word, which gives every term's score; the name's
// tie-breaks need only the action name, which the index holds. So find
// reads the texts of only the hits it shows and of the entries a word the
// index cannot tell exactly may hold, whatever the size of the catalogue.
// The work is the postings of the query's words and the candidates of
// the term with the fewest: its postings meet in a byte per entry, read
// eight entries a step; the other terms' lists are walked beside the
// candidates, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/find/index.h"
#include "pkg/find/search.h"
#include "pkg/find/synonyms.h"

namespace qelvo::find {

struct Ranking {
  std::vector<uint32_t> shown;  // ids of the best hits, best first
  size_t total = 0;             // hits in all
};

// The entry of an id, read from the texts.
using LoadEntry = std::function<Entry(uint32_t id)>;

// The best limit hits (every hit when limit is 0) for terms, in the order
// Search gives, among the entries of product (every product when empty);
// nullopt when the index cannot tell for some word, and the caller must
// search the texts.
std::optional<Ranking> Rank(const Index& index, const std::vector<std::string>& terms, const Synonyms& synonyms,
                            std::string_view product, size_t limit, const LoadEntry& load);

}  // namespace qelvo::find
