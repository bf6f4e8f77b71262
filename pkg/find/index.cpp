#include "pkg/find/index.h"

#include <algorithm>
#include <map>
#include <set>

#include "pkg/find/words.h"

namespace qelvo::find {
namespace {

constexpr std::string_view kMagic = "QFINDIX1";
constexpr char kWordKey = 'w', kGramKey = 'g', kPatternKey = 'p', kPhraseKey = 's';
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

void Varint(std::string* out, uint64_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

std::vector<Posting> Union(const std::vector<Posting>& a, const std::vector<Posting>& b) {
  std::vector<Posting> out;
  out.reserve(a.size() + b.size());
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].id < b[j].id)) {
      out.push_back(a[i++]);
    } else if (i == a.size() || b[j].id < a[i].id) {
      out.push_back(b[j++]);
    } else {
      out.push_back({a[i].id, a[i].fields | b[j].fields});
      ++i, ++j;
    }
  }
  return out;
}

// The entries in both, in the fields both have: a match lies within one
// text, so an entry holding the parts only in different fields drops out.
std::vector<Posting> Intersection(const std::vector<Posting>& a, const std::vector<Posting>& b) {
  std::vector<Posting> out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].id < b[j].id) {
      ++i;
    } else if (b[j].id < a[i].id) {
      ++j;
    } else {
      if (int fields = a[i].fields & b[j].fields) out.push_back({a[i].id, fields});
      ++i, ++j;
    }
  }
  return out;
}

std::vector<uint32_t> IdUnion(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

std::vector<uint32_t> IdIntersection(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

bool IsAsciiWord(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return (c & 0x80) == 0; });
}

// Whether the word and plural keys, or the pairs of characters, would not
// tell exactly where word matches: it holds a separator, or three or more
// characters not all ASCII.
bool NeedsPhraseKey(std::string_view word) {
  if (word.empty() || word.find('*') != std::string_view::npos) return false;
  if (IsAsciiWord(word)) return !std::all_of(word.begin(), word.end(), IsAlnum);
  return Units(word).size() > 2;
}

}  // namespace

std::string BuildIndex(const std::vector<Entry>& entries, const std::vector<std::string>& words) {
  std::map<std::string, std::vector<Posting>> postings;
  auto note = [&postings](const std::string& key, uint32_t id, int fields) {
    std::vector<Posting>& list = postings[key];
    if (list.empty() || list.back().id != id) list.push_back({id, 0});
    list.back().fields |= fields;
  };
  std::set<std::string> patterns, phrases;
  for (const std::string& word : words) {
    if (word.find('*') != std::string::npos) patterns.insert(word);
    if (NeedsPhraseKey(word)) phrases.insert(word);
  }
  // A word of the table has its key even where no entry holds it, so that
  // the index tells it holds none.
  for (const std::string& pattern : patterns) postings[kPatternKey + pattern];
  for (const std::string& phrase : phrases) postings[kPhraseKey + phrase];
  std::vector<std::string_view> products;
  for (uint32_t id = 0; id < entries.size(); ++id) {
    const Entry& e = entries[id];
    if (products.empty() || products.back() != e.product) products.push_back(e.product);
    auto keys = [&](std::string_view text, int fields) {
      TextKeys(text, [&](const std::string& key) { note(key, id, fields); });
    };
    keys(e.action, kName);
    keys(e.summary, kSummary);
    for (std::string_view text : {std::string_view(e.description), e.product, e.product_name}) keys(text, kDescription);
    for (const Param& p : e.params) {
      keys(p.name, kParam);
      keys(p.description, kParam);
    }
    for (const std::string& pattern : patterns) {
      if (MatchesPattern(e.action, pattern)) note(kPatternKey + pattern, id, kName);
    }
    for (const std::string& phrase : phrases) {
      if (int fields = WordFields(e, phrase)) note(kPhraseKey + phrase, id, fields);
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
    std::string sparse;
    uint32_t last = 0;
    for (const Posting& p : ids) {
      Varint(&sparse, (uint64_t{p.id - last} << Index::kFieldBits) | static_cast<uint64_t>(p.fields));
      last = p.id;
    }
    // A list that most entries are on is smaller, and read faster, as the
    // fields of every entry, two to a byte.
    std::string dense((entries.size() + 1) / 2, '\0');
    for (const Posting& p : ids) dense[p.id / 2] = static_cast<char>(dense[p.id / 2] | (p.fields << (4 * (p.id % 2))));
    bool is_dense = dense.size() < sparse.size();
    tables.U32(static_cast<uint32_t>(ids.size()) | (is_dense ? Index::kDense : 0));
    lists.append(is_dense ? dense : sparse);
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

// Where key's postings start and how many there are, by binary search of
// the sorted keys; nullopt when the key is absent.
std::optional<std::pair<size_t, uint32_t>> Index::Locate(std::string_view key) const {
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
  if (lo == keys_) return std::nullopt;
  size_t at = key_table_ + size_t{lo} * kKeyRecord;
  if (Text(U32(at), U32(at + 4)) != key) return std::nullopt;
  return std::make_pair(postings_ + U32(at + 8), U32(at + 12));
}

void Index::OrFields(std::string_view key, uint8_t* fields) const {
  std::optional<std::pair<size_t, uint32_t>> located = Locate(key);
  if (located && (located->second & kDense) && postings_ + postings_size_ - located->first >= (size_t{entries_} + 1) / 2) {
    const auto* nibbles = reinterpret_cast<const unsigned char*>(bytes_.data() + located->first);
    for (uint32_t id = 0; id + 1 < entries_; id += 2) {
      fields[id] |= nibbles[id / 2] & 0xF;
      fields[id + 1] |= nibbles[id / 2] >> 4;
    }
    if (entries_ % 2) fields[entries_ - 1] |= nibbles[entries_ / 2] & 0xF;
    return;
  }
  ForEach(key, [fields, this](Posting p) {
    if (p.id < entries_) fields[p.id] |= static_cast<uint8_t>(p.fields);
  });
}

std::vector<Posting> Index::Postings(std::string_view key) const {
  std::vector<Posting> list;
  ForEach(key, [&list](Posting p) { list.push_back(p); });
  return list;
}

// The keys of word[from:] as one word of the text, plural endings allowed.
std::vector<std::string> Index::WholeKeys(std::string_view word, size_t from) const {
  std::vector<std::string> keys;
  for (std::string_view ending : {"", "s", "es"}) {
    std::string key = kWordKey + std::string(word.substr(from)) + std::string(ending);
    if (Locate(key)) keys.push_back(std::move(key));
  }
  return keys;
}

// Where word[from:] may match, in at most the fields given, as a key that
// starts it followed by a match of the rest.
std::vector<Posting> Index::Spanning(std::string_view word, size_t from,
                                     std::vector<std::optional<std::vector<Posting>>>* memo) const {
  std::vector<Posting> spanning;
  for (size_t k = from + 1; k < word.size(); ++k) {
    std::vector<Posting> head = Postings(kWordKey + std::string(word.substr(from, k - from)));
    if (head.empty()) continue;
    spanning = Union(spanning, Intersection(head, WordFrom(word, k, memo)));
  }
  return spanning;
}

// Every place word[from:] may match at a word start, whole or spanning.
std::vector<Posting> Index::WordFrom(std::string_view word, size_t from,
                                     std::vector<std::optional<std::vector<Posting>>>* memo) const {
  if ((*memo)[from]) return *(*memo)[from];
  std::vector<Posting> all = Spanning(word, from, memo);
  for (const std::string& key : WholeKeys(word, from)) all = Union(all, Postings(key));
  (*memo)[from] = all;
  return all;
}

std::optional<WordPostings> Index::WordLookup(std::string_view word) const {
  if (word.empty()) return std::nullopt;
  WordPostings found;
  auto sure = [&](std::string key) {
    if (Locate(key)) found.sure_keys.push_back(std::move(key));
  };
  if (word.find('*') != std::string_view::npos) {
    std::string key = kPatternKey + std::string(word);
    if (!Locate(key)) return std::nullopt;  // not a pattern the index was built with
    sure(key);
    return found;
  }
  if (NeedsPhraseKey(word)) {
    std::string key = kPhraseKey + std::string(word);
    if (Locate(key)) {
      sure(key);
      return found;
    }
  }
  if (IsAsciiWord(word)) {
    // A match starts with a letter or digit, and a separator inside the
    // word ends a whole word of the text there.
    size_t run = 0;
    while (run < word.size() && IsAlnum(word[run])) ++run;
    if (run == 0) return found;
    std::vector<std::optional<std::vector<Posting>>> memo(run);
    if (run < word.size()) {
      found.maybe = WordFrom(word.substr(0, run), 0, &memo);
      return found;
    }
    found.sure_keys = WholeKeys(word, 0);
    found.maybe = Spanning(word, 0, &memo);
    return found;
  }
  std::string folded = FoldedText(word);
  std::vector<std::string_view> units = Units(folded);
  for (std::string_view unit : units) {
    if (unit.size() == 1 && !IsAsciiUnit(unit)) return std::nullopt;  // not UTF-8
  }
  // One character, or a pair, is a key as it is.
  if (units.size() <= 2) {
    sure(kGramKey + folded);
    return found;
  }
  std::optional<std::vector<Posting>> list;
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    if (IsAsciiUnit(units[i]) && IsAsciiUnit(units[i + 1])) continue;
    std::vector<Posting> pair = Postings(kGramKey + std::string(units[i]) + std::string(units[i + 1]));
    list = list ? Intersection(*list, pair) : pair;
    if (list->empty()) break;
  }
  found.maybe = std::move(*list);
  return found;
}

std::optional<std::vector<uint32_t>> Index::WordCandidates(std::string_view word) const {
  std::optional<WordPostings> found = WordLookup(word);
  if (!found) return std::nullopt;
  std::vector<Posting> all = found->maybe;
  for (const std::string& key : found->sure_keys) all = Union(all, Postings(key));
  std::vector<uint32_t> ids;
  for (const Posting& p : all) ids.push_back(p.id);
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
      term_ids = IdUnion(term_ids, *found);
    }
    if (!known) continue;
    ids = ids ? IdIntersection(*ids, term_ids) : std::move(term_ids);
  }
  return ids;
}

}  // namespace qelvo::find
