// The parser behind Document: it fills a document's tape from a text, whole
// or still arriving, or from values. Shared by the two files that build
// its two kinds, so that each is compiled, and inlined, on its own.
#pragma once

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pkg/base/huge_pages.h"
#include "pkg/json/arriving_text.h"
#include "pkg/json/document.h"
#include "pkg/json/key_layouts.h"
#include "pkg/json/utf8.h"

namespace qelvo::json {
namespace builder {

// As Decode: deeper documents are refused.
inline constexpr size_t kMaxDepth = 1024;
inline constexpr size_t kMaxKeyLength = std::numeric_limits<uint32_t>::max() >> 4;
inline constexpr size_t kMaxText = std::numeric_limits<uint32_t>::max() - 1;

// Byte order of keys; most keys of an object differ in their first byte,
// which decides without a call to memcmp.
inline bool KeyLess(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

// Most bytes tested are not blanks: one comparison tells.
inline bool IsWhitespace(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

// Bytes a string copies as they are.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
inline constexpr PlainTable kPlain;

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline void AppendUTF8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace builder


// Fills a document's tape from its text, or from a Value. kArriving: the
// text may still be arriving, and each read checks that its byte is there;
// a whole text needs no such check.
template <bool kArriving>
class BasicDocumentBuilder {
 public:
  enum class Outcome { kDone, kNotTaken, kInvalidUTF8 };

  // Reads the document's own text, all of it there.
  explicit BasicDocumentBuilder(Document& doc)
      : doc_(*doc.storage_),
        data_(doc_.source_->data()),
        size_hint_(doc_.source_->size()),
        known_(size_hint_),
        readable_(known_ + 1) {}
  // Reads text as it arrives, expecting about size_hint bytes; the document
  // takes the text once all of it is there.
  BasicDocumentBuilder(Document& doc, ArrivingText& arriving, size_t size_hint)
      : doc_(*doc.storage_), data_(arriving.data()), size_hint_(size_hint), arriving_(&arriving) {}

  Outcome Parse() {
    // Typical answers hold one value per 15 bytes or more; reserved pages
    // that stay untouched cost no memory.
    doc_.nodes_.reserve(size_hint_ / 8 + 16);
    doc_.members_.reserve(size_hint_ / 16 + 16);
    AdviseHugePages(doc_.nodes_.data(), doc_.nodes_.capacity() * sizeof(Document::Node));
    AdviseHugePages(doc_.members_.data(), doc_.members_.capacity() * sizeof(uint32_t));
    SkipWhitespace();
    if (At(pos_) != '{' && At(pos_) != '[') return Outcome::kNotTaken;
    if (!ParseValue(Key{}, 1)) return invalid_utf8_ ? Outcome::kInvalidUTF8 : Outcome::kNotTaken;
    doc_.valid_utf8_ = true;
    return Outcome::kDone;
  }

  // Whether only blanks follow what Parse read.
  bool AtEnd() {
    SkipWhitespace();
    return pos_ == known_ && !More();
  }

  // A copy of v; the keys of its objects are already sorted and unique.
  void Add(Document::Ref v, std::string_view key) {
    Key k = key.data() == nullptr ? Key{} : ToArena(key);
    Kind kind = v.kind();
    switch (kind) {
      case Kind::kArray: {
        uint32_t index = Open(Kind::kArray, k);
        v.ForEachElement([&](Document::Ref e) { Add(e, {}); });
        Close(index, static_cast<uint32_t>(v.size()));
        return;
      }
      case Kind::kObject: {
        uint32_t index = Open(Kind::kObject, k);
        size_t base = pending_.size();
        for (size_t i = 0, n = v.size(); i < n; ++i) {
          pending_.push_back(static_cast<uint32_t>(doc_.nodes_.size()));
          Add(v.member(i), v.member(i).key());
        }
        FinishObject(index, base);
        return;
      }
      default:
      {
        bool number = kind == Kind::kDouble || kind == Kind::kInt;
        AddScalar(kind, k, kind == Kind::kBool && v.as_bool(), number ? v.as_double() : 0,
                  kind == Kind::kString ? v.as_string() : std::string_view());
      }
    }
  }

  void AddList(const std::vector<Document::Ref>& values) {
    // Exact for a list of scalars, the common projection.
    doc_.nodes_.reserve(values.size() + 1);
    uint32_t index = Open(Kind::kArray, Key{});
    bool valid_utf8 = true;
    for (Document::Ref v : values) {
      Add(v, {});
      valid_utf8 = valid_utf8 && (v.is_null() || v.valid_utf8());
    }
    Close(index, static_cast<uint32_t>(values.size()));
    doc_.valid_utf8_ = valid_utf8;
  }

  // What DocumentWriter needs of a container: its node opened and closed,
  // an object's members noted as they come.
  uint32_t OpenContainer(Kind kind, std::string_view key) {
    return Open(kind, key.data() == nullptr ? Key{} : ToArena(key));
  }
  void CloseArray(uint32_t index, uint32_t count) { Close(index, count); }
  void CloseObject(uint32_t index, size_t base) { FinishObject(index, base); }
  size_t PendingMembers() const { return pending_.size(); }
  void NoteMember() { pending_.push_back(static_cast<uint32_t>(doc_.nodes_.size())); }
  void AddNumber(double number, std::string_view key) {
    AddScalar(Kind::kDouble, key.data() == nullptr ? Key{} : ToArena(key), false, number, {});
  }

  void Add(const Value& v, std::string_view key, size_t depth) {
    Key k = key.data() == nullptr ? Key{} : ToArena(key);
    Kind kind = v.kind();
    switch (kind) {
      case Kind::kArray: {
        uint32_t index = Open(Kind::kArray, k);
        for (const Value& e : v.as_array()) Add(e, {}, depth + 1);
        Close(index, static_cast<uint32_t>(v.as_array().size()));
        return;
      }
      case Kind::kObject: {
        uint32_t index = Open(Kind::kObject, k);
        size_t base = pending_.size();
        for (const auto& [name, member] : v.as_object()) {
          pending_.push_back(static_cast<uint32_t>(doc_.nodes_.size()));
          Add(member, name, depth + 1);
        }
        FinishObject(index, base);  // already sorted and unique
        return;
      }
      default:
        AddScalar(kind, k, kind == Kind::kBool && v.as_bool(), v.is_number() ? v.as_number() : 0,
                  kind == Kind::kString ? std::string_view(v.as_string()) : std::string_view());
    }
  }

 private:
  struct Key {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool in_arena = false;
  };

  Key ToArena(std::string_view text) {
    Key k{static_cast<uint32_t>(doc_.arena_.size()), static_cast<uint32_t>(text.size()), true};
    doc_.arena_.append(text);
    return k;
  }

  // A copied scalar of kind; the arguments that do not fit the kind are
  // not read. Numbers become doubles, as in a decoded document.
  void AddScalar(Kind kind, Key key, bool truth, double number, std::string_view text) {
    switch (kind) {
      case Kind::kNull: Push(Kind::kNull, key); return;
      case Kind::kBool: Push(Kind::kBool, key).span.a = truth ? 1 : 0; return;
      case Kind::kString: {
        Key s = ToArena(text);
        Document::Node& n = PushTag(Document::kArenaString, key);
        n.span.a = s.offset;
        n.span.b = s.length;
        return;
      }
      default: Push(Kind::kDouble, key).number = number; return;
    }
  }

  Document::Node& PushTag(uint32_t kind, Key key) {
    Document::Node n{};
    n.tag = kind | (key.in_arena ? Document::kKeyInArena : 0) | (key.length << Document::kKeyLengthShift);
    n.key = key.offset;
    doc_.nodes_.push_back(n);
    return doc_.nodes_.back();
  }
  Document::Node& Push(Kind kind, Key key) { return PushTag(static_cast<uint32_t>(kind), key); }

  uint32_t Open(Kind kind, Key key) {
    Push(kind, key);
    return static_cast<uint32_t>(doc_.nodes_.size() - 1);
  }
  void Close(uint32_t index, uint32_t count) {
    doc_.nodes_[index].span.a = count;
    doc_.nodes_[index].span.b = static_cast<uint32_t>(doc_.nodes_.size());
  }

  std::string_view KeyOf(uint32_t index) const {
    const Document::Node& n = doc_.nodes_[index];
    const char* where = (n.tag & Document::kKeyInArena) != 0 ? doc_.arena_.data() : data_;
    // Called on every comparison of the sort: no bounds check, the key was
    // recorded from where.
    return std::string_view(where + n.key, n.tag >> Document::kKeyLengthShift);
  }

  // Sorts the members gathered since base by key, keeps the last of equal
  // keys, and records the list.
  void FinishObject(uint32_t index, size_t base) {
    SortMembers(base, &order_);
    ListMembers(index, base, order_);
  }

  // As FinishObject, for the objects of the text, whose key layouts repeat;
  // fingerprint mixes their keys as they came.
  void FinishParsedObject(uint32_t index, size_t base, uint64_t fingerprint) {
    size_t count = pending_.size() - base;
    if (count < 2) {
      FinishObject(index, base);
      return;
    }
    auto key = [this, base](size_t i) { return KeyOf(pending_[base + i]); };
    const internal::KeyLayouts::Order* order = layouts_.Find(fingerprint, count, key);
    if (order == nullptr) {
      SortMembers(base, &order_);
      layouts_.Remember(fingerprint, count, key, order_);
      order = &order_;
    }
    ListMembers(index, base, *order);
  }

  // A key's first byte, or what follows an empty one in the text.
  char FirstByte(Key key) const { return key.in_arena ? doc_.arena_[key.offset] : data_[key.offset]; }

  // The members gathered since base in key order, as positions among them.
  void SortMembers(size_t base, internal::KeyLayouts::Order* order) const {
    auto key = [this, base](uint32_t position) { return KeyOf(pending_[base + position]); };
    auto count = static_cast<uint32_t>(pending_.size() - base);
    order->clear();
    if (count > kInsertionSortLimit) {
      // Both sorts are stable, so equal keys stay in document order and the
      // last of them ends each run.
      order->resize(count);
      for (uint32_t position = 0; position < count; ++position) (*order)[position] = position;
      std::stable_sort(order->begin(), order->end(),
                       [&key](uint32_t a, uint32_t b) { return builder::KeyLess(key(a), key(b)); });
    } else {
      for (uint32_t position = 0; position < count; ++position) {
        std::string_view moving = key(position);
        size_t hole = order->size();
        order->push_back(position);
        while (hole > 0 && builder::KeyLess(moving, key((*order)[hole - 1]))) {
          (*order)[hole] = (*order)[hole - 1];
          --hole;
        }
        (*order)[hole] = position;
      }
    }
    size_t kept = 0;
    for (size_t i = 0; i < order->size(); ++i) {
      if (i + 1 < order->size() && key((*order)[i]) == key((*order)[i + 1])) continue;
      (*order)[kept++] = (*order)[i];
    }
    order->resize(kept);
  }

  // Records the members gathered since base, in order, as the object's list.
  void ListMembers(uint32_t index, size_t base, const internal::KeyLayouts::Order& order) {
    auto& list = doc_.members_;
    size_t count_at = list.size();
    list.push_back(static_cast<uint32_t>(order.size()));
    for (uint32_t position : order) list.push_back(pending_[base + position]);
    doc_.nodes_[index].span.a = static_cast<uint32_t>(count_at);
    doc_.nodes_[index].span.b = static_cast<uint32_t>(doc_.nodes_.size());
    pending_.resize(base);
  }

  // The byte at i. A whole text ends in a NUL (std::string keeps one at
  // data()[size()]), which no rule of the grammar takes, so scans need no
  // end of their own; a byte not there yet is waited for, and past the end
  // of a text that ended unfinished every byte reads as that NUL.
  char At(size_t i) {
    if constexpr (kArriving) {
      if (i >= readable_) [[unlikely]] return Beyond(i);
    }
    return data_[i];
  }
  [[gnu::noinline]] char Beyond(size_t i) {
    while (i >= readable_ && More()) {
    }
    return i < readable_ ? data_[i] : '\0';
  }
  // Whether the bytes before end may be read, once they are there.
  bool Have(size_t end) {
    while (end > readable_ && More()) {
    }
    return end <= readable_;
  }
  // Waits for more of an arriving text; false once nothing more will come.
  bool More() {
    if (arriving_ == nullptr || ended_) return false;
    ArrivingText::Known now = arriving_->WaitPast(known_);
    known_ = now.size;
    ended_ = now.ended;
    readable_ = now.ended && now.whole ? known_ + 1 : known_;
    return true;
  }

  void SkipWhitespace() {
    while (builder::IsWhitespace(At(pos_))) ++pos_;
  }

  bool Consume(char c) {
    SkipWhitespace();
    if (At(pos_) != c) return false;
    ++pos_;
    return true;
  }

  bool ParseValue(Key key, size_t depth) {
    SkipWhitespace();
    switch (At(pos_)) {
      case '{': return ParseObject(key, depth);
      case '[': return ParseArray(key, depth);
      case '"': return ParseStringValue(key);
      case 't': return ParseLiteral("true", Kind::kBool, 1, key);
      case 'f': return ParseLiteral("false", Kind::kBool, 0, key);
      case 'n': return ParseLiteral("null", Kind::kNull, 0, key);
      default: return ParseNumber(key);
    }
  }

  bool ParseStringValue(Key key) {
    Key s;
    if (!ParseString(&s)) return false;
    Document::Node& n = PushTag(s.in_arena ? Document::kArenaString : static_cast<uint32_t>(Kind::kString), key);
    n.span.a = s.offset;
    n.span.b = s.length;
    return true;
  }

  bool ParseLiteral(std::string_view word, Kind kind, uint32_t value, Key key) {
    if (!Have(pos_ + word.size()) || std::memcmp(data_ + pos_, word.data(), word.size()) != 0) {
      return false;
    }
    pos_ += word.size();
    Push(kind, key).span.a = value;
    return true;
  }

  // Out of line, so that scalar values are read without saving what a
  // container's loop keeps in registers.
  [[gnu::noinline]] bool ParseObject(Key key, size_t depth) {
    if (depth > builder::kMaxDepth) return false;
    uint32_t index = Open(Kind::kObject, key);
    size_t base = pending_.size();
    ++pos_;
    SkipWhitespace();
    if (At(pos_) == '}') {
      ++pos_;
      FinishParsedObject(index, base, 0);
      return true;
    }
    uint64_t fingerprint = 0;
    while (true) {
      SkipWhitespace();
      if (At(pos_) != '"') return false;
      Key name;
      if (!ParseString(&name) || name.length > builder::kMaxKeyLength || !Consume(':')) return false;
      fingerprint = internal::KeyLayouts::Mix(fingerprint, name.length, FirstByte(name));
      pending_.push_back(static_cast<uint32_t>(doc_.nodes_.size()));
      if (!ParseValue(name, depth + 1)) return false;
      SkipWhitespace();
      char c = At(pos_++);
      if (c == '}') break;
      if (c != ',') return false;
    }
    FinishParsedObject(index, base, fingerprint);
    return true;
  }

  [[gnu::noinline]] bool ParseArray(Key key, size_t depth) {
    if (depth > builder::kMaxDepth) return false;
    uint32_t index = Open(Kind::kArray, key);
    ++pos_;
    uint32_t count = 0;
    SkipWhitespace();
    if (At(pos_) == ']') {
      ++pos_;
      Close(index, 0);
      return true;
    }
    while (true) {
      if (!ParseValue(Key{}, depth + 1)) return false;
      ++count;
      SkipWhitespace();
      char c = At(pos_++);
      if (c == ']') break;
      if (c != ',') return false;
    }
    Close(index, count);
    return true;
  }

  // The string at pos_ (its opening quote): a view into the text when it
  // has no escape, else unescaped into the arena. The text's terminating NUL
  // stops every scan at its end, as a control byte that ends the string in
  // failure.
  bool ParseString(Key* out) {
    size_t start = ++pos_;
    pos_ = SkipPlain(pos_);
    if (At(pos_) != '"') return ParseStringFurther(start, out);
    *out = Key{static_cast<uint32_t>(start), static_cast<uint32_t>(pos_ - start), false};
    ++pos_;
    return true;
  }

  // The rest of a string that does not end at its first stop: multi-byte
  // characters and escapes, or a failure.
  [[gnu::noinline]] bool ParseStringFurther(size_t start, Key* out) {
    while (true) {
      auto c = static_cast<unsigned char>(At(pos_));
      if (c == '"') break;
      if (c == '\\') return ParseEscapedString(start, out);
      if (c < 0x20 || !SkipMultiByte()) return false;
      // CJK text is a run of multi-byte characters: the block scan would
      // stop at each of them.
      while (static_cast<unsigned char>(At(pos_)) >= 0x80) {
        if (!SkipMultiByte()) return false;
      }
      pos_ = SkipPlain(pos_);
    }
    *out = Key{static_cast<uint32_t>(start), static_cast<uint32_t>(pos_ - start), false};
    ++pos_;
    return true;
  }

  // The first byte at or after i that a string does not copy as it is: a
  // quote, a backslash, a control byte or the start of a multi-byte
  // character. Whole blocks of 16 are tested at once where they fit in the
  // text.
  size_t SkipPlain(size_t i) {
    const char* text = data_;
    while (true) {
#ifdef __SSE2__
      const __m128i quote = _mm_set1_epi8('"');
      const __m128i backslash = _mm_set1_epi8('\\');
      // Signed, bytes from 0x80 on are below 0x20 too.
      const __m128i space = _mm_set1_epi8(0x20);
      for (; i + 16 <= known_; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                                    _mm_cmplt_epi8(block, space));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
      }
#endif
      if constexpr (!kArriving) {
        while (builder::kPlain.plain[static_cast<unsigned char>(text[i])]) ++i;  // the NUL stops it
        return i;
      }
      while (i < known_ && builder::kPlain.plain[static_cast<unsigned char>(text[i])]) ++i;
      // At the end of what is there: the stop, or the text's end, is read
      // by the caller; of an arriving text, the rest is scanned once here.
      if (i < known_ || !More()) return i;
    }
  }

  // A valid UTF-8 sequence at pos_; false (and noted) for invalid bytes.
  bool SkipMultiByte() {
    Have(pos_ + 4);
    size_t len = internal::ValidSequenceLength(std::string_view(data_, known_), pos_);
    if (len == 0) {
      invalid_utf8_ = true;
      return false;
    }
    pos_ += len;
    return true;
  }

  bool ParseEscapedString(size_t start, Key* out) {
    std::string& arena = doc_.arena_;
    size_t offset = arena.size();
    arena.append(data_ + start, pos_ - start);
    while (true) {
      size_t run = pos_;
      pos_ = SkipPlain(pos_);
      arena.append(data_ + run, pos_ - run);
      auto c = static_cast<unsigned char>(At(pos_));
      if (c == '"') break;
      if (c == '\\') {
        if (!Unescape(&arena)) return false;
        continue;
      }
      if (c < 0x20) return false;
      size_t begin = pos_;
      if (!SkipMultiByte()) return false;
      arena.append(data_ + begin, pos_ - begin);
    }
    ++pos_;
    *out = Key{static_cast<uint32_t>(offset), static_cast<uint32_t>(arena.size() - offset), true};
    return arena.size() <= builder::kMaxText;
  }

  // The escape at pos_ (its backslash), appended unescaped.
  bool Unescape(std::string* out) {
    char c = At(pos_ + 1);  // the NUL after a text that ends here is no escape
    pos_ += 2;
    switch (c) {
      case '"': *out += '"'; return true;
      case '\\': *out += '\\'; return true;
      case '/': *out += '/'; return true;
      case 'b': *out += '\b'; return true;
      case 'f': *out += '\f'; return true;
      case 'n': *out += '\n'; return true;
      case 'r': *out += '\r'; return true;
      case 't': *out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int unit = Hex4();
    if (unit < 0) return false;
    char32_t cp = static_cast<char32_t>(unit);
    if (IsSurrogate(unit)) {
      // Only a high surrogate followed by an escaped low one is a pair; a
      // lone one stands for nothing and is repaired as an invalid byte is.
      int low = unit <= 0xDBFF ? LowSurrogateAt(pos_) : -1;
      if (low < 0) {
        cp = 0xFFFD;
      } else {
        pos_ += 6;
        cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
      }
    }
    builder::AppendUTF8(cp, out);
    return true;
  }

  static bool IsSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

  // The low surrogate escaped at i, or -1; nothing is consumed.
  int LowSurrogateAt(size_t i) {
    if (At(i) != '\\' || At(i + 1) != 'u') return -1;
    int low = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
      int digit = builder::HexValue(At(k));
      if (digit < 0) return -1;
      low = low * 16 + digit;
    }
    return low >= 0xDC00 && low <= 0xDFFF ? low : -1;
  }

  int Hex4() {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = builder::HexValue(At(pos_ + i));  // the NUL after the text is none
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    pos_ += 4;
    return value;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static uint64_t DigitValue(char c) { return static_cast<uint64_t>(c - '0'); }

  // JSON's number grammar exactly; the value as the nearest double. A number
  // beyond double's range is left to Decode. Most numbers of an answer have
  // few digits: those are read while they are scanned, see Exactly.
  bool ParseNumber(Key key) {
    size_t i = pos_;
    bool negative = At(i) == '-';
    if (negative) ++i;
    if (!IsDigit(At(i))) return false;
    uint64_t digits = 0;
    int count = 0;
    int scale = 0;
    if (At(i) == '0') {
      ++i;
    } else {
      for (; IsDigit(At(i)); ++i, ++count) digits = digits * 10 + DigitValue(At(i));
    }
    if (At(i) == '.') {
      if (!IsDigit(At(i + 1))) return false;
      for (++i; IsDigit(At(i)); ++i, ++count, --scale) digits = digits * 10 + DigitValue(At(i));
    }
    if (At(i) == 'e' || At(i) == 'E') {
      ++i;
      bool below = At(i) == '-';
      if (At(i) == '+' || below) ++i;
      if (!IsDigit(At(i))) return false;
      int exponent = 0;
      // Capped: any exponent this large leaves Exactly to from_chars.
      for (; IsDigit(At(i)); ++i) exponent = std::min(exponent * 10 + static_cast<int>(DigitValue(At(i))), 9999);
      scale += below ? -exponent : exponent;
    }
    double d = 0;
    if (!Exactly(digits, count, scale, &d)) {
      auto [last, ec] = std::from_chars(data_ + pos_, data_ + i, d);
      if (ec != std::errc() || last != data_ + i) return false;
    } else if (negative) {
      d = -d;
    }
    Push(Kind::kDouble, key).number = d;
    pos_ = i;
    return true;
  }

  // digits * 10^scale as the nearest double, when both factors are exact
  // doubles (at most 15 digits, a power of ten up to 10^22): one rounded
  // multiplication or division then gives what a decimal conversion gives,
  // where doubles are computed as doubles (no wider intermediates).
  static bool Exactly(uint64_t digits, int count, int scale, double* out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (FLT_EVAL_METHOD != 0 || count > 15 || scale < -22 || scale > 22) return false;
    auto value = static_cast<double>(digits);
    *out = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
    return true;
  }

  // Insertion sort is quickest for the small objects of most answers, and
  // quadratic: larger objects take a merge sort.
  static constexpr uint32_t kInsertionSortLimit = 32;

  Document::Storage& doc_;
  // The text: its bytes, how many are known to be there, and how many may
  // be read (the known ones and, once the text is whole, its NUL).
  const char* data_;
  size_t size_hint_;
  size_t known_ = 0;
  size_t readable_ = 0;
  ArrivingText* arriving_ = nullptr;  // what the rest comes from, if not all is there
  bool ended_ = false;
  size_t pos_ = 0;
  bool invalid_utf8_ = false;
  // Value indices of the members of the objects being read.
  std::vector<uint32_t> pending_;
  internal::KeyLayouts::Order order_;
  internal::KeyLayouts layouts_;
};

// The builder of whole texts and values, which Document and DocumentWriter
// name.
class DocumentBuilder : public BasicDocumentBuilder<false> {
 public:
  using BasicDocumentBuilder::BasicDocumentBuilder;
};

}  // namespace qelvo::json
