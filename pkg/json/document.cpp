// The document's own parser takes every well-formed container the common
// way; anything it does not take (a malformed text, a scalar at the top, a
// number beyond double's range) goes to Decode, which decides and words the
// error, so both agree on every text by construction.
#include "pkg/json/document.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pkg/base/huge_pages.h"
#include "pkg/json/json.h"
#include "pkg/json/key_layouts.h"
#include "pkg/json/utf8.h"

namespace qelvo::json {
namespace {

// As Decode: deeper documents are refused.
constexpr size_t kMaxDepth = 1024;
constexpr size_t kMaxKeyLength = std::numeric_limits<uint32_t>::max() >> 4;
constexpr size_t kMaxText = std::numeric_limits<uint32_t>::max() - 1;

// Byte order of keys; most keys of an object differ in their first byte,
// which decides without a call to memcmp.
bool KeyLess(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

// Most bytes tested are not blanks: one comparison tells.
bool IsWhitespace(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

// Bytes a string copies as they are.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainTable kPlain;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUTF8(char32_t cp, std::string* out) {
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

}  // namespace

// Fills a document's tape from its text, or from a Value.
class DocumentBuilder {
 public:
  enum class Outcome { kDone, kNotTaken, kInvalidUTF8 };

  explicit DocumentBuilder(Document& doc) : doc_(*doc.storage_), text_(*doc_.source_) {}

  Outcome Parse() {
    // Typical answers hold one value per 15 bytes or more; reserved pages
    // that stay untouched cost no memory.
    doc_.nodes_.reserve(text_.size() / 8 + 16);
    doc_.members_.reserve(text_.size() / 16 + 16);
    AdviseHugePages(doc_.nodes_.data(), doc_.nodes_.capacity() * sizeof(Document::Node));
    AdviseHugePages(doc_.members_.data(), doc_.members_.capacity() * sizeof(uint32_t));
    SkipWhitespace();
    if (pos_ == text_.size() || (text_[pos_] != '{' && text_[pos_] != '[')) return Outcome::kNotTaken;
    if (!ParseValue(Key{}, 1)) return invalid_utf8_ ? Outcome::kInvalidUTF8 : Outcome::kNotTaken;
    doc_.valid_utf8_ = true;
    return Outcome::kDone;
  }

  // Whether only blanks follow what Parse read.
  bool AtEnd() {
    SkipWhitespace();
    return pos_ == text_.size();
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
    const std::string& where = (n.tag & Document::kKeyInArena) != 0 ? doc_.arena_ : text_;
    // Called on every comparison of the sort: no bounds check, the key was
    // recorded from where.
    return std::string_view(where.data() + n.key, n.tag >> Document::kKeyLengthShift);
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
  char FirstByte(Key key) const { return (key.in_arena ? doc_.arena_ : text_)[key.offset]; }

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
                       [&key](uint32_t a, uint32_t b) { return KeyLess(key(a), key(b)); });
    } else {
      for (uint32_t position = 0; position < count; ++position) {
        std::string_view moving = key(position);
        size_t hole = order->size();
        order->push_back(position);
        while (hole > 0 && KeyLess(moving, key((*order)[hole - 1]))) {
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

  // Reads need no bounds check: the text ends in a NUL (std::string keeps
  // one at text_[size()]), which no rule of the grammar takes.
  void SkipWhitespace() {
    while (IsWhitespace(text_[pos_])) ++pos_;
  }

  bool Consume(char c) {
    SkipWhitespace();
    if (text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool ParseValue(Key key, size_t depth) {
    SkipWhitespace();
    switch (text_[pos_]) {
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
    if (text_.size() - pos_ < word.size() || std::memcmp(text_.data() + pos_, word.data(), word.size()) != 0) {
      return false;
    }
    pos_ += word.size();
    Push(kind, key).span.a = value;
    return true;
  }

  // Out of line, so that scalar values are read without saving what a
  // container's loop keeps in registers.
  [[gnu::noinline]] bool ParseObject(Key key, size_t depth) {
    if (depth > kMaxDepth) return false;
    uint32_t index = Open(Kind::kObject, key);
    size_t base = pending_.size();
    ++pos_;
    SkipWhitespace();
    if (text_[pos_] == '}') {
      ++pos_;
      FinishParsedObject(index, base, 0);
      return true;
    }
    uint64_t fingerprint = 0;
    while (true) {
      SkipWhitespace();
      if (text_[pos_] != '"') return false;
      Key name;
      if (!ParseString(&name) || name.length > kMaxKeyLength || !Consume(':')) return false;
      fingerprint = internal::KeyLayouts::Mix(fingerprint, name.length, FirstByte(name));
      pending_.push_back(static_cast<uint32_t>(doc_.nodes_.size()));
      if (!ParseValue(name, depth + 1)) return false;
      SkipWhitespace();
      char c = text_[pos_++];
      if (c == '}') break;
      if (c != ',') return false;
    }
    FinishParsedObject(index, base, fingerprint);
    return true;
  }

  [[gnu::noinline]] bool ParseArray(Key key, size_t depth) {
    if (depth > kMaxDepth) return false;
    uint32_t index = Open(Kind::kArray, key);
    ++pos_;
    uint32_t count = 0;
    SkipWhitespace();
    if (text_[pos_] == ']') {
      ++pos_;
      Close(index, 0);
      return true;
    }
    while (true) {
      if (!ParseValue(Key{}, depth + 1)) return false;
      ++count;
      SkipWhitespace();
      char c = text_[pos_++];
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
    if (text_[pos_] != '"') return ParseStringFurther(start, out);
    *out = Key{static_cast<uint32_t>(start), static_cast<uint32_t>(pos_ - start), false};
    ++pos_;
    return true;
  }

  // The rest of a string that does not end at its first stop: multi-byte
  // characters and escapes, or a failure.
  [[gnu::noinline]] bool ParseStringFurther(size_t start, Key* out) {
    while (true) {
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') break;
      if (c == '\\') return ParseEscapedString(start, out);
      if (c < 0x20 || !SkipMultiByte()) return false;
      // CJK text is a run of multi-byte characters: the block scan would
      // stop at each of them.
      while (static_cast<unsigned char>(text_[pos_]) >= 0x80) {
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
  size_t SkipPlain(size_t i) const {
    const char* text = text_.data();
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Signed, bytes from 0x80 on are below 0x20 too.
    const __m128i space = _mm_set1_epi8(0x20);
    for (size_t size = text_.size(); i + 16 <= size; i += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                                  _mm_cmplt_epi8(block, space));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
      if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    while (kPlain.plain[static_cast<unsigned char>(text[i])]) ++i;
    return i;
  }

  // A valid UTF-8 sequence at pos_; false (and noted) for invalid bytes.
  bool SkipMultiByte() {
    size_t len = internal::ValidSequenceLength(text_, pos_);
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
    arena.append(text_, start, pos_ - start);
    while (true) {
      size_t run = pos_;
      pos_ = SkipPlain(pos_);
      arena.append(text_, run, pos_ - run);
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') break;
      if (c == '\\') {
        if (!Unescape(&arena)) return false;
        continue;
      }
      if (c < 0x20) return false;
      size_t begin = pos_;
      if (!SkipMultiByte()) return false;
      arena.append(text_, begin, pos_ - begin);
    }
    ++pos_;
    *out = Key{static_cast<uint32_t>(offset), static_cast<uint32_t>(arena.size() - offset), true};
    return arena.size() <= kMaxText;
  }

  // The escape at pos_ (its backslash), appended unescaped.
  bool Unescape(std::string* out) {
    if (pos_ + 1 >= text_.size()) return false;
    char c = text_[pos_ + 1];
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
    AppendUTF8(cp, out);
    return true;
  }

  static bool IsSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

  // The low surrogate escaped at i, or -1; nothing is consumed.
  int LowSurrogateAt(size_t i) const {
    if (text_.compare(i, 2, "\\u") != 0 || i + 6 > text_.size()) return -1;
    int low = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
      int digit = HexValue(text_[k]);
      if (digit < 0) return -1;
      low = low * 16 + digit;
    }
    return low >= 0xDC00 && low <= 0xDFFF ? low : -1;
  }

  int Hex4() {
    if (pos_ + 4 > text_.size()) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = HexValue(text_[pos_ + i]);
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
    bool negative = text_[i] == '-';
    if (negative) ++i;
    if (!IsDigit(text_[i])) return false;
    uint64_t digits = 0;
    int count = 0;
    int scale = 0;
    if (text_[i] == '0') {
      ++i;
    } else {
      for (; IsDigit(text_[i]); ++i, ++count) digits = digits * 10 + DigitValue(text_[i]);
    }
    if (text_[i] == '.') {
      if (!IsDigit(text_[i + 1])) return false;
      for (++i; IsDigit(text_[i]); ++i, ++count, --scale) digits = digits * 10 + DigitValue(text_[i]);
    }
    if (text_[i] == 'e' || text_[i] == 'E') {
      ++i;
      bool below = text_[i] == '-';
      if (text_[i] == '+' || below) ++i;
      if (!IsDigit(text_[i])) return false;
      int exponent = 0;
      // Capped: any exponent this large leaves Exactly to from_chars.
      for (; IsDigit(text_[i]); ++i) exponent = std::min(exponent * 10 + static_cast<int>(DigitValue(text_[i])), 9999);
      scale += below ? -exponent : exponent;
    }
    double d = 0;
    if (!Exactly(digits, count, scale, &d)) {
      auto [last, ec] = std::from_chars(text_.data() + pos_, text_.data() + i, d);
      if (ec != std::errc() || last != text_.data() + i) return false;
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
  const std::string& text_;
  size_t pos_ = 0;
  bool invalid_utf8_ = false;
  // Value indices of the members of the objects being read.
  std::vector<uint32_t> pending_;
  internal::KeyLayouts::Order order_;
  internal::KeyLayouts layouts_;
};

Document::Document() : storage_(std::make_unique<Storage>()) {}

Result<Document> Document::DecodeFirst(std::string text) {
  if (text.size() <= kMaxText) {
    Document doc;
    doc.storage_->text_ = std::move(text);
    auto outcome = DocumentBuilder(doc).Parse();
    if (outcome == DocumentBuilder::Outcome::kDone) return doc;
    text = std::move(doc.storage_->text_);
    if (outcome == DocumentBuilder::Outcome::kInvalidUTF8) {
      // Decode's repair, before parsing again.
      Document repaired;
      repaired.storage_->text_ = internal::ReplaceInvalidUTF8(text);
      if (DocumentBuilder(repaired).Parse() == DocumentBuilder::Outcome::kDone) return repaired;
    }
  }
  auto value = json::DecodeFirst(text);
  if (!value.ok()) return value.error();
  return FromValue(*value);
}

Result<Document> Document::DecodeInPlace(const std::string& text) {
  if (text.size() <= kMaxText) {
    Document doc;
    doc.storage_->source_ = &text;
    DocumentBuilder builder(doc);
    if (builder.Parse() == DocumentBuilder::Outcome::kDone && builder.AtEnd()) return doc;
  }
  auto value = json::Decode(text);
  if (!value.ok()) return value.error();
  return FromValue(*value);
}

Document Document::FromValue(const Value& v) {
  Document doc;
  DocumentBuilder(doc).Add(v, {}, 0);
  return doc;
}

Document Document::FromList(const std::vector<Ref>& values) {
  Document doc;
  DocumentBuilder(doc).AddList(values);
  return doc;
}

Document::Ref Document::root() const { return Ref(storage_.get(), 0); }

size_t Document::text_size() const { return storage_->source_->size(); }

DocumentWriter::DocumentWriter() : builder_(std::make_unique<DocumentBuilder>(doc_)) {}

DocumentWriter::~DocumentWriter() = default;

void DocumentWriter::Next() {
  if (open_.empty()) return;
  if (open_.back().object) {
    builder_->NoteMember();
  } else {
    ++open_.back().count;
  }
}

void DocumentWriter::BeginObject(std::string_view key) {
  Next();
  uint32_t index = builder_->OpenContainer(Kind::kObject, key);
  open_.push_back(Open{index, builder_->PendingMembers(), 0, true});
}

void DocumentWriter::BeginArray(std::string_view key) {
  Next();
  open_.push_back(Open{builder_->OpenContainer(Kind::kArray, key), 0, 0, false});
}

void DocumentWriter::End() {
  Open ended = open_.back();
  open_.pop_back();
  if (ended.object) {
    builder_->CloseObject(ended.index, ended.base);
  } else {
    builder_->CloseArray(ended.index, ended.count);
  }
}

void DocumentWriter::Add(Document::Ref value, std::string_view key) {
  Next();
  builder_->Add(value, key);
}

void DocumentWriter::AddNumber(double number, std::string_view key) {
  Next();
  builder_->AddNumber(number, key);
}

Document DocumentWriter::Finish() {
  builder_.reset();
  return std::move(doc_);
}

bool Document::Ref::as_bool() const { return node().span.a != 0; }

size_t Document::Ref::size() const {
  switch (kind()) {
    case Kind::kArray: return node().span.a;
    case Kind::kObject: return doc_->members_[node().span.a];
    default: return 0;
  }
}

uint32_t Document::Ref::next() const {
  Kind k = kind();
  return k == Kind::kArray || k == Kind::kObject ? node().span.b : index_ + 1;
}

Document::Ref Document::Ref::element(size_t i) const {
  uint32_t at = index_ + 1;
  for (size_t n = 0; n < i; ++n) at = Ref(doc_, at).next();
  return Ref(doc_, at);
}

Document::Ref Document::Ref::find(std::string_view name) const {
  if (!is_object()) return Ref();
  size_t lo = 0, hi = size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    Ref m = member(mid);
    int order = m.key().compare(name);
    if (order == 0) return m;
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return Ref();
}

Value Document::Ref::ToValue() const {
  switch (kind()) {
    case Kind::kNull: return Value();
    case Kind::kBool: return Value(as_bool());
    case Kind::kInt:
    case Kind::kDouble: return Value(as_double());
    case Kind::kString: return Value(as_string());
    case Kind::kArray: {
      Array out;
      out.reserve(size());
      ForEachElement([&](Ref e) { out.push_back(e.ToValue()); });
      return Value(std::move(out));
    }
    case Kind::kObject: {
      Object out;
      for (size_t i = 0, n = size(); i < n; ++i) {
        Ref m = member(i);
        out.emplace_hint(out.end(), std::string(m.key()), m.ToValue());
      }
      return Value(std::move(out));
    }
  }
  return Value();
}

size_t Document::Ref::CopyCost() const {
  switch (kind()) {
    case Kind::kString: return 1 + as_string().size() / 64;
    case Kind::kArray: {
      size_t cost = 1;
      ForEachElement([&](Ref e) { cost += e.CopyCost(); });
      return cost;
    }
    case Kind::kObject: {
      size_t cost = 1;
      for (size_t i = 0, n = size(); i < n; ++i) {
        Ref m = member(i);
        cost += 1 + m.key().size() / 64 + m.CopyCost();
      }
      return cost;
    }
    default: return 1;
  }
}

}  // namespace qelvo::json
