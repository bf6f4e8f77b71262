// The search index: which entries hold which word, built at build time
// from the same entries the search reads and embedded in the program, so
// that find reads the postings of the query's words and the few entries
// they name instead of every action of the catalogue.
//
// Each posting also says in which fields (Weight bits) the entry holds
// the key, so that find ranks from the index alone and reads the texts of
// only the hits it shows, and of the few entries a word the index cannot
// tell exactly may hold. The index knows where each product's entries
// begin, so that a search in one product takes candidates from there
// alone; and whether ids go in the order of product and action name, so
// that an id alone breaks the last tie of the ranking.
//
// Keys are the words of ASCII text as the search cuts them (words.h),
// folded to lower case; for other text, each character and each pair of
// neighbouring characters one of which is not ASCII; and each "*" pattern
// of the synonym table, for the action names it fits; and each other word
// of that table the keys above would not tell exactly (a separator inside,
// or three characters or more that are not all ASCII), matched as the
// search matches it. A query word is
// looked up by the same rules the search matches it by, so the candidates
// always hold every hit: a word spanning several text words ("describevpcs")
// is looked up as its splits into keys, a plural ending as the key with it;
// a Chinese word as the pairs of its characters. Where the index cannot
// tell (an empty word, a pattern it was not built with, text that is not
// UTF-8), it says so and the caller reads every entry.
#pragma once

#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/find/search.h"
#include "pkg/find/synonyms.h"

namespace qelvo::find {

// Where an entry is: its product code and action name, and its place
// among the entries of its product that come with it.
struct EntryRef {
  std::string_view product;
  std::string_view action;
  uint32_t place = 0;
};

// One entry holding a key, and the fields (Weight bits) it holds it in.
struct Posting {
  uint32_t id = 0;
  int fields = 0;
};

// Where a key's postings lie.
struct KeyList {
  size_t pos = 0;
  uint32_t count = 0;  // with Index::kDense when a nibble per entry
};

// Where a word matches: under the sure keys, in exactly the fields their
// postings give; in maybe, in at most the fields given (the texts must
// tell).
struct WordPostings {
  std::vector<KeyList> sure_keys;
  std::vector<Posting> maybe;
};

// The serialised index of entries (ids in their order); words are those a
// query may stand for beyond itself (the synonym table's).
std::string BuildIndex(const std::vector<Entry>& entries, const std::vector<std::string>& words);

class Index {
 public:
  static constexpr int kFieldBits = 4;  // a posting is its id's delta and its fields
  static constexpr uint32_t kDense = 0x80000000;  // on a key's count: its list is a nibble per entry

  // Reads a serialised index; it points into bytes, which must outlive it.
  // Only the header is read here.
  static Result<Index> Load(std::string_view bytes);

  // The ids of the entries that may match every term, in order; nullopt
  // when the index cannot tell for any term, and the caller must read
  // every entry.
  std::optional<std::vector<uint32_t>> Candidates(const std::vector<std::string>& terms,
                                                  const Synonyms& synonyms) const;

  // The ids whose entries hold the word as the search matches it; nullopt
  // when the index cannot tell. Sorted.
  std::optional<std::vector<uint32_t>> WordCandidates(std::string_view word) const;

  // Where the word matches, by the rules of the search; nullopt when the
  // index cannot tell. Each list sorted by id.
  std::optional<WordPostings> WordLookup(std::string_view word) const;

  // Each posting of list, in order of ids; inline, as the largest lists
  // run to tens of thousands.
  template <typename Visit>
  void ForEach(KeyList list, Visit&& visit) const {
    if (list.count & kDense) {
      if (!IsDense(list)) return;  // cut short
      for (uint32_t id = 0; id < entries_; ++id) {
        if (int fields = DenseFields(list, id)) visit(Posting{id, fields});
      }
      return;
    }
    // Locals, not members: the visitor's stores of bytes could otherwise
    // alias them and have them read again at every posting.
    const auto* at = reinterpret_cast<const unsigned char*>(bytes_.data()) + list.pos;
    const auto* end = reinterpret_cast<const unsigned char*>(bytes_.data()) + postings_ + postings_size_;
    uint32_t last = 0;
    for (uint32_t left = Holders(list); left != 0 && at < end; --left) {
      // Most postings of a long list are one byte: a near id.
      uint64_t v = *at++;
      if (v >= 0x80) v = Varint(v, &at, end);
      last += static_cast<uint32_t>(v >> kFieldBits);
      visit(Posting{last, static_cast<int>(v & ((1u << kFieldBits) - 1))});
    }
  }

  // Whether list holds a nibble per entry, and the fields of id in it.
  bool IsDense(KeyList list) const {
    return (list.count & kDense) && postings_ + postings_size_ - list.pos >= (size_t{entries_} + 1) / 2;
  }
  int DenseFields(KeyList list, uint32_t id) const {
    return (static_cast<unsigned char>(bytes_[list.pos + id / 2]) >> (4 * (id % 2))) & 0xF;
  }
  // How many entries hold the key of list.
  uint32_t Holders(KeyList list) const { return list.count & ~kDense; }

  EntryRef Ref(uint32_t id) const;
  // The ids of product's entries, as ranges [first, last).
  std::vector<std::pair<uint32_t, uint32_t>> ProductRanges(std::string_view product) const;
  // Whether ids go in the order of product code, then action name.
  bool Ordered() const { return ordered_; }
  uint32_t size() const { return entries_; }

 private:
  std::optional<KeyList> Locate(std::string_view key) const;
  std::vector<Posting> Postings(std::optional<KeyList> list) const;
  std::vector<KeyList> WholeKeys(std::string_view word, size_t from) const;
  std::vector<Posting> Spanning(std::string_view word, size_t from,
                                std::vector<std::optional<std::vector<Posting>>>* memo) const;
  std::vector<Posting> WordFrom(std::string_view word, size_t from,
                                std::vector<std::optional<std::vector<Posting>>>* memo) const;
  std::string_view Text(uint32_t offset, uint32_t length) const;
  uint32_t U32(size_t at) const;
  // The rest of a varint whose first byte was first.
  static uint64_t Varint(uint64_t first, const unsigned char** at, const unsigned char* end) {
    uint64_t v = first & 0x7F;
    for (int shift = 7; *at < end && shift < 64; shift += 7) {
      unsigned char b = *(*at)++;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    return v;
  }

  std::string_view bytes_;
  uint32_t products_ = 0, entries_ = 0, keys_ = 0;
  bool ordered_ = false;
  size_t product_table_ = 0, entry_table_ = 0, key_table_ = 0, pool_ = 0, postings_ = 0;
  size_t pool_size_ = 0, postings_size_ = 0;
};

}  // namespace qelvo::find
