// JSON writer. Layout and escaping follow the conventions of the common
// "HTML-safe" encoders so that output can be pasted into web pages and logs
// without further treatment.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pkg/json/document.h"
#include "pkg/json/json.h"
#include "pkg/json/messages.h"
#include "pkg/json/utf8.h"

namespace qelvo::json {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

constexpr bool NeedsEscape(unsigned char c, bool html_safe) {
  if (c < 0x20 || c == '"' || c == '\\') return true;
  return html_safe && (c == '<' || c == '>' || c == '&');
}

// The encoder's output: a plain buffer written through a cursor, so the
// millions of short pieces of a large answer cost no bookkeeping of a
// growing string. Room is asked for before each piece; growing never
// touches the new room, so a large reservation costs no memory until used.
class OutBuffer {
 public:
  // Room for n more bytes at cursor().
  char* Room(size_t n) {
    if (capacity_ - used_ < n) Grow(n);
    return data_.get() + used_;
  }
  void Advance(size_t n) { used_ += n; }

  void Put(char c) { *Room(1) = c; ++used_; }
  void Put(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void Fill(size_t n, char c) {
    std::memset(Room(n), c, n);
    used_ += n;
  }

  size_t size() const { return used_; }
  std::string_view view() const { return std::string_view(data_.get(), used_); }
  void clear() { used_ = 0; }

 private:
  void Grow(size_t n) {
    size_t capacity = std::max(capacity_ * 2, used_ + n);
    capacity = std::max<size_t>(capacity, 256);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (used_ > 0) std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

void PutAsciiEscape(unsigned char c, OutBuffer* out) {
  switch (c) {
    case '"': out->Put("\\\""); return;
    case '\\': out->Put("\\\\"); return;
    case '\n': out->Put("\\n"); return;
    case '\r': out->Put("\\r"); return;
    case '\t': out->Put("\\t"); return;
    default: {
      char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
      out->Put(std::string_view(escape, sizeof escape));
    }
  }
}

// U+2028 and U+2029 end a line in JavaScript source, so they never appear raw.
bool IsLineSeparator(std::string_view text, size_t i, size_t len) {
  return len == 3 && text[i] == '\xE2' && text[i + 1] == '\x80' &&
         (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
}

// ASCII bytes written as they are, per html_safe; one table lookup per byte
// keeps long plain runs cheap.
struct PlainAscii {
  bool plain[2][256];
  constexpr PlainAscii() : plain() {
    for (int safe = 0; safe < 2; ++safe) {
      for (int c = 0; c < 0x80; ++c) plain[safe][c] = !NeedsEscape(static_cast<unsigned char>(c), safe == 1);
    }
  }
};
constexpr PlainAscii kPlainAscii;

// The rest of a string from the first byte that is not plain ASCII.
void PutQuotedRest(std::string_view text, size_t i, bool html_safe, OutBuffer* out) {
  size_t plain_start = i;  // start of the run of bytes copied unchanged
  auto flush = [&](size_t end) { out->Put(text.substr(plain_start, end - plain_start)); };
  const bool* plain = kPlainAscii.plain[html_safe ? 1 : 0];
  while (i < text.size()) {
    while (i < text.size() && plain[static_cast<unsigned char>(text[i])]) ++i;
    if (i == text.size()) break;
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (NeedsEscape(c, html_safe)) {
        flush(i);
        PutAsciiEscape(c, out);
        plain_start = i + 1;
      }
      ++i;
      continue;
    }
    size_t len = internal::ValidSequenceLength(text, i);
    if (len == 0) {
      flush(i);
      out->Put("\\ufffd");
      plain_start = ++i;
    } else if (IsLineSeparator(text, i, len)) {
      flush(i);
      out->Put(text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      plain_start = i += len;
    } else {
      i += len;
    }
  }
  flush(text.size());
}

// Whether any of the 8 bytes of word is not plain ASCII: each test is
// exact for "any byte", which is all that is asked.
bool AnyNotPlain(uint64_t word, bool html_safe) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  auto any_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  auto any_equal = [&](unsigned char c) { return any_zero(word ^ (kOnes * c)); };
  uint64_t found = (word & kHighs) | ((word - kOnes * 0x20) & ~word & kHighs);
  found |= any_equal('"') | any_equal('\\');
  if (html_safe) found |= any_equal('<') | any_equal('>') | any_equal('&');
  return found != 0;
}

void PutValidRest(std::string_view text, size_t i, bool html_safe, OutBuffer* out);
size_t ValidRestWidth(std::string_view rest, bool html_safe);

// Most strings of an answer are plain ASCII: they are copied while they are
// checked, eight bytes a step, in one pass, with both quotes. The rest of a
// text known to be valid UTF-8 needs no check of its sequences.
void PutQuoted(std::string_view text, bool html_safe, OutBuffer* out, bool valid_utf8 = false) {
  const bool* plain = kPlainAscii.plain[html_safe ? 1 : 0];
  char* to = out->Room(text.size() + 2);
  *to++ = '"';
  size_t i = 0;
  for (uint64_t word; i + 8 <= text.size(); i += 8, to += 8) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (AnyNotPlain(word, html_safe)) break;
    std::memcpy(to, &word, sizeof word);
  }
  while (i < text.size() && plain[static_cast<unsigned char>(text[i])]) *to++ = text[i++];
  out->Advance(i + 1);
  if (i < text.size()) {
    if (valid_utf8) {
      PutValidRest(text, i, html_safe, out);
    } else {
      PutQuotedRest(text, i, html_safe, out);
    }
  }
  out->Put('"');
}

// The code points PutQuoted writes for text, by the same rules: an escape
// is ASCII, a valid sequence one code point, an invalid byte "\ufffd".
size_t QuotedWidth(std::string_view text, bool html_safe, bool valid_utf8 = false) {
  const bool* plain = kPlainAscii.plain[html_safe ? 1 : 0];
  size_t width = 2, i = 0;
  for (uint64_t word; i + 8 <= text.size(); i += 8, width += 8) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (AnyNotPlain(word, html_safe)) break;
  }
  if (valid_utf8) return width + ValidRestWidth(text.substr(i), html_safe);
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bool short_escape = c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t';
      width += plain[c] ? 1 : short_escape ? 2 : 6;
      ++i;
      continue;
    }
    size_t len = internal::ValidSequenceLength(text, i);
    if (len == 0) {
      width += 6;
      ++i;
    } else {
      width += IsLineSeparator(text, i, len) ? 6 : 1;
      i += len;
    }
  }
  return width;
}

// The bytes that stop a copy of text known to be valid UTF-8: ASCII that
// needs an escape, and 0xE2, the lead of the two line separators. Every
// other byte, multi-byte characters included, is written as it is.
struct ValidTextStops {
  bool stop[2][256];
  constexpr ValidTextStops() : stop() {
    for (int safe = 0; safe < 2; ++safe) {
      for (int c = 0; c < 0x80; ++c) stop[safe][c] = NeedsEscape(static_cast<unsigned char>(c), safe == 1);
      stop[safe][0xE2] = true;
    }
  }
};
constexpr ValidTextStops kValidTextStops;

// The first stop at or after i in valid text; 16 bytes a step, so CJK text
// is not read one character at a time. The last block of a text of 16
// bytes or more overlaps the one before, its bytes before i left out.
size_t NextStop(std::string_view text, size_t i, bool html_safe) {
#ifdef __SSE2__
  if (text.size() >= 16) {
    const __m128i control_limit = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i separator_lead = _mm_set1_epi8(static_cast<char>(0xE2));
    auto stops_at = [&](size_t at) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      // Unsigned: a byte is a control byte when raising it to 0x1F leaves 0x1F.
      __m128i stop = _mm_cmpeq_epi8(_mm_max_epu8(block, control_limit), control_limit);
      stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
      stop = _mm_or_si128(stop, _mm_cmpeq_epi8(block, separator_lead));
      if (html_safe) {
        stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')),
                                               _mm_cmpeq_epi8(block, _mm_set1_epi8('>'))));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(block, _mm_set1_epi8('&')));
      }
      return static_cast<unsigned>(_mm_movemask_epi8(stop));
    };
    for (; i + 16 <= text.size(); i += 16) {
      if (unsigned mask = stops_at(i); mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    if (i == text.size()) return i;
    size_t last = text.size() - 16;
    unsigned mask = stops_at(last) >> (i - last);
    return mask != 0 ? i + static_cast<size_t>(__builtin_ctz(mask)) : text.size();
  }
#endif
  const bool* stops = kValidTextStops.stop[html_safe ? 1 : 0];
  while (i < text.size() && !stops[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

// The rest of a text known to be valid UTF-8, from the first byte that is
// not plain ASCII: no sequence needs checking, only the stops.
void PutValidRest(std::string_view text, size_t i, bool html_safe, OutBuffer* out) {
  size_t start = i;  // start of the run of bytes copied unchanged
  for (i = NextStop(text, i, html_safe); i < text.size(); i = NextStop(text, i, html_safe)) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xE2) {  // valid text: a three-byte sequence
      if (IsLineSeparator(text, i, 3)) {
        out->Put(text.substr(start, i - start));
        out->Put(text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
        start = i + 3;
      }
      i += 3;
    } else {
      out->Put(text.substr(start, i - start));
      PutAsciiEscape(c, out);
      start = ++i;
    }
  }
  out->Put(text.substr(start));
}

// The code points PutValidRest writes for rest: its own, and what each
// escape adds to its character.
// A short rest is one pass over its bytes, which also tells whether it
// holds a stop at all; a longer one counts code points in a loop the
// compiler widens and finds its few stops a block at a time.
size_t ValidRestWidth(std::string_view rest, bool html_safe) {
  size_t width = 0;
  if (rest.size() < 16) {
    const bool* stops = kValidTextStops.stop[html_safe ? 1 : 0];
    bool stopped = false;
    for (char c : rest) {
      auto b = static_cast<unsigned char>(c);
      stopped |= stops[b];
      width += (b & 0xC0) != 0x80;
    }
    if (!stopped) return width;
  } else {
    for (char c : rest) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }
  for (size_t i = NextStop(rest, 0, html_safe); i < rest.size(); i = NextStop(rest, i, html_safe)) {
    auto c = static_cast<unsigned char>(rest[i]);
    if (c == 0xE2) {
      if (IsLineSeparator(rest, i, 3)) width += 5;
      i += 3;
      continue;
    }
    bool short_escape = c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t';
    width += short_escape ? 1 : 5;
    ++i;
  }
  return width;
}

// Writes values into out_, handing it to the sink, when there is one, each
// time it has grown past a chunk.
class Encoder {
 public:
  Encoder(const EncodeOptions& options, const TextSink* sink, const MemberMask* mask = nullptr)
      : options_(options), sink_(sink), mask_(mask) {
    if (sink_ != nullptr) out_.Room(kChunk + kChunk / 4);
  }

  Status Write(const Value& v, int depth) {
    switch (v.kind()) {
      case Kind::kNull: out_.Put("null"); return Status::Ok();
      case Kind::kBool: out_.Put(v.as_bool() ? "true" : "false"); return Status::Ok();
      case Kind::kInt: out_.Put(std::to_string(v.as_int())); return Status::Ok();
      case Kind::kDouble: return WriteDouble(v.as_double());
      case Kind::kString: PutQuoted(v.as_string(), options_.html_safe, &out_); return Status::Ok();
      case Kind::kArray: {
        const Array& array = v.as_array();
        return WriteList('[', ']', array.size(), depth, [&](size_t i) { return Write(array[i], depth + 1); });
      }
      case Kind::kObject: {
        auto it = v.as_object().begin();
        return WriteList('{', '}', v.as_object().size(), depth, [&](size_t) {
          const auto& [key, item] = *it++;
          WriteKey(key);
          return Write(item, depth + 1);
        });
      }
    }
    return Status::Ok();
  }

  // A document's numbers are all finite: only the sink can fail, and its
  // failure is kept in sink_status_.
  void Write(Document::Ref v, int depth) {
    switch (v.kind()) {
      case Kind::kNull: out_.Put("null"); return;
      case Kind::kBool: out_.Put(v.as_bool() ? "true" : "false"); return;
      case Kind::kInt:
      case Kind::kDouble: PutNumber(v.as_double()); return;
      case Kind::kString: PutText(v.as_string(), v.valid_utf8()); return;
      case Kind::kArray: {
        // Elements are reached in order, each from the one before.
        Document::Ref element = v.size() > 0 ? v.element(0) : v;
        (void)WriteList('[', ']', v.size(), depth, [&](size_t i) {
          if (i > 0) element = element.following();
          Write(element, depth + 1);
          return sink_status_;
        });
        return;
      }
      case Kind::kObject:
        (void)WriteList('{', '}', v.size(), depth, [&](size_t i) {
          Document::Ref member = v.member(i);
          WriteKey(member.key(), v.valid_utf8());
          if (!Masked(member.key())) Write(member, depth + 1);
          return sink_status_;
        });
        return;
    }
  }

  // Hands what is left to the sink; the first failure of the sink, if any.
  Status Finish() {
    Send();
    return sink_status_;
  }

  std::string Text() const { return std::string(out_.view()); }
  std::string_view View() const { return out_.view(); }
  void Clear() { out_.clear(); }

 private:
  static constexpr size_t kChunk = 1 << 20;

  void Send() {
    if (sink_ == nullptr || out_.size() == 0) return;
    if (sink_status_.ok()) sink_status_ = (*sink_)(out_.view());
    out_.clear();
  }

  Status WriteDouble(double d) {
    if (!std::isfinite(d)) {
      return Error(std::string(messages::kUnsupportedValue) + FormatDoubleDefault(d));
    }
    PutNumber(d);
    return Status::Ok();
  }

  void PutNumber(double d) {
    char* to = out_.Room(kWholeJSONRoom);
    if (char* end = PutWholeJSON(d, to)) {
      out_.Advance(static_cast<size_t>(end - to));
      return;
    }
    number_.clear();
    AppendDoubleJSON(d, &number_);
    out_.Put(number_);
  }

  // Writes the masked text in place of the member's value when its key is
  // one to mask.
  bool Masked(std::string_view key) {
    if (mask_ == nullptr || !mask_->picks(key)) return false;
    PutQuoted(mask_->text, options_.html_safe, &out_);
    return true;
  }

  void PutText(std::string_view text, bool valid_utf8) { PutQuoted(text, options_.html_safe, &out_, valid_utf8); }

  void WriteKey(std::string_view key, bool valid_utf8 = false) {
    PutText(key, valid_utf8);
    out_.Put(options_.indent > 0 ? std::string_view(": ") : std::string_view(":"));
  }

  // write_item(i) writes item i after its separator and line break.
  template <typename WriteItem>
  Status WriteList(char open, char close, size_t size, int depth, WriteItem&& write_item) {
    out_.Put(open);
    if (size == 0) {
      out_.Put(close);
      return Status::Ok();
    }
    for (size_t i = 0; i < size; ++i) {
      if (i > 0) out_.Put(',');
      NewLine(depth + 1);
      if (Status s = write_item(i); !s) return s;
      if (sink_ != nullptr && out_.size() >= kChunk) {
        Send();
        if (!sink_status_) return sink_status_;
      }
    }
    NewLine(depth);
    out_.Put(close);
    return Status::Ok();
  }

  void NewLine(int depth) {
    if (options_.indent <= 0) return;
    out_.Put('\n');
    out_.Fill(static_cast<size_t>(depth) * options_.indent, ' ');
  }

  const EncodeOptions& options_;
  const TextSink* sink_;
  const MemberMask* mask_;
  OutBuffer out_;
  std::string number_;
  Status sink_status_ = Status::Ok();
};

}  // namespace

Result<std::string> Encode(const Value& v, const EncodeOptions& options) {
  Encoder encoder(options, nullptr);
  if (Status s = encoder.Write(v, 0); !s) return s.error();
  return encoder.Text();
}

std::string Encode(Document::Ref v, const EncodeOptions& options) {
  Encoder encoder(options, nullptr);
  encoder.Write(v, 0);
  return encoder.Text();
}

size_t EncodedWidth(Document::Ref v, const EncodeOptions& options) {
  switch (v.kind()) {
    case Kind::kNull: return 4;
    case Kind::kBool: return v.as_bool() ? 4 : 5;
    case Kind::kInt:
    case Kind::kDouble: {
      char whole[kWholeJSONRoom];
      if (char* end = PutWholeJSON(v.as_double(), whole)) return static_cast<size_t>(end - whole);
      std::string number;
      AppendDoubleJSON(v.as_double(), &number);
      return number.size();
    }
    case Kind::kString: return QuotedWidth(v.as_string(), options.html_safe, v.valid_utf8());
    case Kind::kArray: {
      size_t n = v.size(), width = n > 0 ? 1 + n : 2;  // brackets and commas
      if (n == 0) return width;
      for (Document::Ref e = v.element(0);; e = e.following()) {
        width += EncodedWidth(e, options);
        if (--n == 0) break;
      }
      return width;
    }
    case Kind::kObject: {
      size_t n = v.size(), width = n > 0 ? 1 + n : 2;
      for (size_t i = 0; i < n; ++i) {
        Document::Ref member = v.member(i);
        width += QuotedWidth(member.key(), options.html_safe, v.valid_utf8()) + 1 + EncodedWidth(member, options);
      }
      return width;
    }
  }
  return 0;
}

struct ValueEncoder::State {
  explicit State(const EncodeOptions& o) : options(o), encoder(options, nullptr) {}
  EncodeOptions options;
  Encoder encoder;
};

ValueEncoder::ValueEncoder(const EncodeOptions& options) : state_(std::make_unique<State>(options)) {}
ValueEncoder::~ValueEncoder() = default;

std::string_view ValueEncoder::Encode(Document::Ref v) {
  state_->encoder.Clear();
  state_->encoder.Write(v, 0);
  return state_->encoder.View();
}

Status EncodeTo(Document::Ref v, const EncodeOptions& options, const TextSink& sink) {
  Encoder encoder(options, &sink);
  encoder.Write(v, 0);
  return encoder.Finish();
}

Status EncodeTo(Document::Ref v, const EncodeOptions& options, const MemberMask& mask, const TextSink& sink) {
  Encoder encoder(options, &sink, &mask);
  encoder.Write(v, 0);
  return encoder.Finish();
}

}  // namespace qelvo::json
