#include "pkg/find/index.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "pkg/find/words.h"

namespace qelvo::find {
namespace {

constexpr std::string_view kMagic = "QFINDIX2";
constexpr char kWordKey = 'w', kGramKey = 'g', kPatternKey = 'p', kPhraseKey = 's';
// Header: magic, then product, entry and key counts, pool and postings
// sizes, flags.
constexpr size_t kHeader = 8 + 6 * 4;
constexpr uint32_t kOrderedFlag = 1;  // ids in the order of product code, then action name
constexpr size_t kProductRecord = 12;  // pool offset, length, first entry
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
  std::vector<std::pair<std::string_view, uint32_t>> products;  // code, first entry
  bool ordered = true;
  for (uint32_t id = 0; id < entries.size(); ++id) {
    const Entry& e = entries[id];
    if (products.empty() || products.back().first != e.product) products.emplace_back(e.product, id);
    if (id > 0 && !(std::tie(entries[id - 1].product, entries[id - 1].action) < std::tie(e.product, e.action))) {
      ordered = false;
    }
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
  for (const auto& [code, first] : products) {
    tables.U32(pooled(code));
    tables.U32(static_cast<uint32_t>(code.size()));
    tables.U32(first);
  }
  uint32_t product = 0;
  for (uint32_t id = 0; id < entries.size(); ++id) {
    while (product + 1 < products.size() && products[product + 1].second <= id) ++product;
    tables.U32(product);
    tables.U32(pooled(entries[id].action));
    tables.U32(static_cast<uint32_t>(entries[id].action.size()));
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
  w.U32(ordered ? kOrderedFlag : 0);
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
  index.ordered_ = (index.U32(28) & kOrderedFlag) != 0;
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
  uint32_t first = U32(p + 8);
  return EntryRef{Text(U32(p), U32(p + 4)), Text(U32(at + 4), U32(at + 8)), id >= first ? id - first : 0};
}

std::vector<std::pair<uint32_t, uint32_t>> Index::ProductRanges(std::string_view product) const {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (uint32_t p = 0; p < products_; ++p) {
    size_t at = product_table_ + size_t{p} * kProductRecord;
    if (Text(U32(at), U32(at + 4)) != product) continue;
    uint32_t first = std::min(U32(at + 8), entries_);
    uint32_t last = p + 1 < products_ ? U32(at + kProductRecord + 8) : entries_;
    if (first < last && last <= entries_) ranges.emplace_back(first, last);
  }
  return ranges;
}

// Where key's postings are, by binary search of the sorted keys; nullopt
// when the key is absent.
std::optional<KeyList> Index::Locate(std::string_view key) const {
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
  return KeyList{postings_ + U32(at + 8), U32(at + 12)};
}

std::vector<Posting> Index::Postings(std::optional<KeyList> list) const {
  std::vector<Posting> postings;
  if (list) ForEach(*list, [&postings](Posting p) { postings.push_back(p); });
  return postings;
}

// The keys of word[from:] as one word of the text, plural endings allowed.
std::vector<KeyList> Index::WholeKeys(std::string_view word, size_t from) const {
  std::vector<KeyList> keys;
  for (std::string_view ending : {"", "s", "es"}) {
    if (auto list = Locate(kWordKey + std::string(word.substr(from)) + std::string(ending))) keys.push_back(*list);
  }
  return keys;
}

// Where word[from:] may match, in at most the fields given, as a key that
// starts it followed by a match of the rest.
std::vector<Posting> Index::Spanning(std::string_view word, size_t from,
                                     std::vector<std::optional<std::vector<Posting>>>* memo) const {
  std::vector<Posting> spanning;
  for (size_t k = from + 1; k < word.size(); ++k) {
    std::vector<Posting> head = Postings(Locate(kWordKey + std::string(word.substr(from, k - from))));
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
  for (KeyList list : WholeKeys(word, from)) all = Union(all, Postings(list));
  (*memo)[from] = all;
  return all;
}

std::optional<WordPostings> Index::WordLookup(std::string_view word) const {
  if (word.empty()) return std::nullopt;
  WordPostings found;
  auto sure = [&](const std::string& key) {
    if (auto list = Locate(key)) found.sure_keys.push_back(*list);
  };
  if (word.find('*') != std::string_view::npos) {
    std::optional<KeyList> list = Locate(kPatternKey + std::string(word));
    if (!list) return std::nullopt;  // not a pattern the index was built with
    found.sure_keys.push_back(*list);
    return found;
  }
  if (NeedsPhraseKey(word)) {
    if (std::optional<KeyList> list = Locate(kPhraseKey + std::string(word))) {
      found.sure_keys.push_back(*list);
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
    std::vector<Posting> pair = Postings(Locate(kGramKey + std::string(units[i]) + std::string(units[i + 1])));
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
  for (KeyList list : found->sure_keys) all = Union(all, Postings(list));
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
