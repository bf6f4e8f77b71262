#include "pkg/find/index.h"

#include <algorithm>
#include <map>

#include "pkg/find/words.h"

namespace qelvo::find {
namespace {

constexpr std::string_view kMagic = "QFINDIX1";
constexpr char kWordKey = 'w', kGramKey = 'g', kPatternKey = 'p';
// Header: magic, then product, entry and key counts, pool and postings sizes.
constexpr size_t kHeader = 8 + 5 * 4;
constexpr size_t kProductRecord = 8;  // pool offset, length
constexpr size_t kEntryRecord = 12;   // product, pool offset, length
constexpr size_t kKeyRecord = 16;     // pool offset, length, postings offset, count

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the UTF-8 character at i; 1 for an ASCII byte and for a
// byte that starts no whole character.
size_t UnitLength(std::string_view t, size_t i) {
  auto c = static_cast<unsigned char>(t[i]);
  size_t n = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (i + n > t.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if (!IsContinuation(t[i + k])) return 1;
  }
  return n;
}

std::vector<std::string_view> Units(std::string_view t) {
  std::vector<std::string_view> units;
  for (size_t i = 0; i < t.size();) {
    size_t n = UnitLength(t, i);
    units.push_back(t.substr(i, n));
    i += n;
  }
  return units;
}

bool IsAsciiUnit(std::string_view unit) { return (static_cast<unsigned char>(unit[0]) & 0x80) == 0; }

std::string FoldedText(std::string_view t) {
  std::string s(t);
  for (char& c : s) c = Lower(c);
  return s;
}

// The keys of one text: its words, and its characters and pairs of them
// that are not all ASCII.
template <typename Add>
void TextKeys(std::string_view text, Add add) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsWordStart(text, i)) continue;
    size_t j = i + 1;
    while (j < text.size() && IsAlnum(text[j]) && !IsWordStart(text, j)) ++j;
    add(kWordKey + FoldedText(text.substr(i, j - i)));
  }
  std::string folded = FoldedText(text);
  std::vector<std::string_view> units = Units(folded);
  for (size_t i = 0; i < units.size(); ++i) {
    bool wide = !IsAsciiUnit(units[i]);
    if (wide) add(kGramKey + std::string(units[i]));
    if (i + 1 < units.size() && (wide || !IsAsciiUnit(units[i + 1]))) {
      add(kGramKey + std::string(units[i]) + std::string(units[i + 1]));
    }
  }
}

class Writer {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void Raw(std::string_view s) { out_.append(s); }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

void Varint(std::string* out, uint32_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

std::vector<uint32_t> Union(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

std::vector<uint32_t> Intersection(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

}  // namespace

std::string BuildIndex(const std::vector<Entry>& entries, const std::vector<std::string>& patterns) {
  std::map<std::string, std::vector<uint32_t>> postings;
  auto note = [&postings](const std::string& key, uint32_t id) {
    std::vector<uint32_t>& ids = postings[key];
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  };
  std::vector<std::string_view> products;
  for (uint32_t id = 0; id < entries.size(); ++id) {
    const Entry& e = entries[id];
    if (products.empty() || products.back() != e.product) products.push_back(e.product);
    auto add = [&](const std::string& key) { note(key, id); };
    for (std::string_view text : {e.action, e.summary, std::string_view(e.description), e.product, e.product_name}) {
      TextKeys(text, add);
    }
    for (const Param& p : e.params) {
      TextKeys(p.name, add);
      TextKeys(p.description, add);
    }
    for (const std::string& pattern : patterns) {
      if (MatchesPattern(e.action, pattern)) note(kPatternKey + pattern, id);
    }
  }

  std::string pool, lists;
  Writer w;
  w.Raw(kMagic);
  w.U32(static_cast<uint32_t>(products.size()));
  w.U32(static_cast<uint32_t>(entries.size()));
  w.U32(static_cast<uint32_t>(postings.size()));
  Writer tables;
  auto pooled = [&pool](std::string_view s) {
    auto at = static_cast<uint32_t>(pool.size());
    pool.append(s);
    return at;
  };
  for (std::string_view p : products) {
    tables.U32(pooled(p));
    tables.U32(static_cast<uint32_t>(p.size()));
  }
  uint32_t product = 0;
  for (const Entry& e : entries) {
    while (products[product] != e.product) ++product;
    tables.U32(product);
    tables.U32(pooled(e.action));
    tables.U32(static_cast<uint32_t>(e.action.size()));
  }
  for (const auto& [key, ids] : postings) {
    tables.U32(pooled(key));
    tables.U32(static_cast<uint32_t>(key.size()));
    tables.U32(static_cast<uint32_t>(lists.size()));
    tables.U32(static_cast<uint32_t>(ids.size()));
    uint32_t last = 0;
    for (uint32_t id : ids) {
      Varint(&lists, id - last);
      last = id;
    }
  }
  w.U32(static_cast<uint32_t>(pool.size()));
  w.U32(static_cast<uint32_t>(lists.size()));
  w.Raw(tables.out());
  w.Raw(pool);
  w.Raw(lists);
  return std::move(w.out());
}

Result<Index> Index::Load(std::string_view bytes) {
  Index index;
  index.bytes_ = bytes;
  if (bytes.size() < kHeader || bytes.substr(0, kMagic.size()) != kMagic) return Error("not a search index");
  index.products_ = index.U32(8);
  index.entries_ = index.U32(12);
  index.keys_ = index.U32(16);
  index.pool_size_ = index.U32(20);
  index.postings_size_ = index.U32(24);
  index.product_table_ = kHeader;
  index.entry_table_ = index.product_table_ + size_t{index.products_} * kProductRecord;
  index.key_table_ = index.entry_table_ + size_t{index.entries_} * kEntryRecord;
  index.pool_ = index.key_table_ + size_t{index.keys_} * kKeyRecord;
  index.postings_ = index.pool_ + index.pool_size_;
  if (index.postings_ + index.postings_size_ != bytes.size()) return Error("search index of the wrong size");
  return index;
}

uint32_t Index::U32(size_t at) const {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at + i])) << (8 * i);
  return v;
}

std::string_view Index::Text(uint32_t offset, uint32_t length) const {
  if (offset > pool_size_ || length > pool_size_ - offset) return {};
  return bytes_.substr(pool_ + offset, length);
}

EntryRef Index::Ref(uint32_t id) const {
  if (id >= entries_) return {};
  size_t at = entry_table_ + size_t{id} * kEntryRecord;
  uint32_t product = U32(at);
  if (product >= products_) return {};
  size_t p = product_table_ + size_t{product} * kProductRecord;
  return EntryRef{Text(U32(p), U32(p + 4)), Text(U32(at + 4), U32(at + 8))};
}

// The ids under key, by binary search of the sorted keys; none when the
// key is absent.
std::vector<uint32_t> Index::Postings(std::string_view key) const {
  uint32_t lo = 0, hi = keys_;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    size_t at = key_table_ + size_t{mid} * kKeyRecord;
    std::string_view k = Text(U32(at), U32(at + 4));
    if (k < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  std::vector<uint32_t> ids;
  if (lo == keys_) return ids;
  size_t at = key_table_ + size_t{lo} * kKeyRecord;
  if (Text(U32(at), U32(at + 4)) != key) return ids;
  size_t pos = postings_ + U32(at + 8);
  size_t end = postings_ + postings_size_;
  uint32_t count = U32(at + 12), last = 0;
  ids.reserve(count);
  for (uint32_t i = 0; i < count && pos < end; ++i) {
    uint32_t delta = 0;
    for (int shift = 0; pos < end && shift < 35; shift += 7) {
      auto b = static_cast<unsigned char>(bytes_[pos++]);
      delta |= static_cast<uint32_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    last += delta;
    ids.push_back(last);
  }
  return ids;
}

// The ids where word[from:] matches at a word start: as one word, with a
// plural ending, or as a key that starts it followed by a match of the rest.
std::vector<uint32_t> Index::WordFrom(std::string_view word, size_t from,
                                      std::vector<std::optional<std::vector<uint32_t>>>* memo) const {
  if ((*memo)[from]) return *(*memo)[from];
  std::string rest(word.substr(from));
  std::vector<uint32_t> ids = Postings(kWordKey + rest);
  ids = Union(ids, Postings(kWordKey + rest + "s"));
  ids = Union(ids, Postings(kWordKey + rest + "es"));
  for (size_t k = 1; k < rest.size(); ++k) {
    std::vector<uint32_t> head = Postings(kWordKey + rest.substr(0, k));
    if (head.empty()) continue;
    ids = Union(ids, Intersection(head, WordFrom(word, from + k, memo)));
  }
  (*memo)[from] = ids;
  return ids;
}

std::optional<std::vector<uint32_t>> Index::WordCandidates(std::string_view word) const {
  if (word.empty()) return std::nullopt;
  if (word.find('*') != std::string_view::npos) {
    std::vector<uint32_t> ids = Postings(kPatternKey + std::string(word));
    if (ids.empty()) return std::nullopt;  // not a pattern the index was built with
    return ids;
  }
  bool ascii = std::all_of(word.begin(), word.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) {
    // A match starts with a letter or digit, and a separator inside the
    // word ends a whole word of the text there.
    size_t run = 0;
    while (run < word.size() && IsAlnum(word[run])) ++run;
    if (run == 0) return std::vector<uint32_t>();
    std::vector<std::optional<std::vector<uint32_t>>> memo(run);
    return WordFrom(word.substr(0, run), 0, &memo);
  }
  std::string folded = FoldedText(word);
  std::vector<std::string_view> units = Units(folded);
  for (std::string_view unit : units) {
    if (unit.size() == 1 && !IsAsciiUnit(unit)) return std::nullopt;  // not UTF-8
  }
  if (units.size() == 1) return Postings(kGramKey + std::string(units[0]));
  std::optional<std::vector<uint32_t>> ids;
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    if (IsAsciiUnit(units[i]) && IsAsciiUnit(units[i + 1])) continue;
    std::vector<uint32_t> pair = Postings(kGramKey + std::string(units[i]) + std::string(units[i + 1]));
    ids = ids ? Intersection(*ids, pair) : pair;
    if (ids->empty()) break;
  }
  return ids;
}

std::optional<std::vector<uint32_t>> Index::Candidates(const std::vector<std::string>& terms,
                                                       const Synonyms& synonyms) const {
  std::optional<std::vector<uint32_t>> ids;
  for (const std::string& term : terms) {
    std::vector<uint32_t> term_ids;
    bool known = true;
    for (const std::string& word : Alternatives(term, synonyms).all) {
      std::optional<std::vector<uint32_t>> found = WordCandidates(word);
      if (!found) {
        known = false;
        break;
      }
      term_ids = Union(term_ids, *found);
    }
    if (!known) continue;
    ids = ids ? Intersection(*ids, term_ids) : std::move(term_ids);
  }
  return ids;
}

}  // namespace qelvo::find
