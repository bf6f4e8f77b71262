#include "pkg/printer/formats.h"

#include <array>
#include <cmath>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pkg/json/json.h"
#include "pkg/printer/table_layout.h"

namespace qelvo::printer {
namespace {

using json::Document;
using json::Kind;

constexpr std::string_view kValueColumn = "value";

bool IsContainer(Document::Ref v) { return v.is_object() || v.is_array(); }

// The JSON form of a number (1000000, 1e+21); the names JSON gives the
// values it has no number for, should a query's sum overflow.
void AppendNumber(double d, std::string* out) {
  if (std::isfinite(d)) {
    json::AppendDoubleJSON(d, out);
  } else {
    *out += json::FormatDoubleJSON(d);
  }
}

// The text a field shows: a text bare, a number as in JSON, a nested value
// as compact JSON, null as nothing. Valid until the next call.
class FieldText {
 public:
  std::string_view Of(Document::Ref v) {
    switch (v.kind()) {
      case Kind::kString: return v.as_string();
      case Kind::kNull: return {};
      case Kind::kBool: return v.as_bool() ? "true" : "false";
      case Kind::kInt:
      case Kind::kDouble:
        scratch_.clear();
        AppendNumber(v.as_double(), &scratch_);
        return scratch_;
      case Kind::kArray:
      case Kind::kObject: return nested_.Encode(v);
    }
    return {};
  }

 private:
  std::string scratch_;
  json::ValueEncoder nested_;
};

// The fields of one row of a value that is not a list of mappings: a
// mapping's values in key order, a list's elements, or the value itself.
template <typename Fn>
void ForEachField(Document::Ref v, Fn&& fn) {
  if (v.is_object()) {
    for (size_t i = 0, n = v.size(); i < n; ++i) fn(i, v.member(i));
  } else if (v.is_array()) {
    size_t i = 0;
    v.ForEachElement([&](Document::Ref e) { fn(i++, e); });
  } else {
    fn(0, v);
  }
}

// A list of mappings row by row, in the table's columns: cell(column,
// value) with a null Ref where a row lacks the column, then end_row().
template <typename Cell, typename EndRow>
void ForEachTableRow(Document::Ref list, const TableLayout& layout, Cell&& cell, EndRow&& end_row) {
  size_t row = 0;
  list.ForEachElement([&](Document::Ref object) {
    layout.ForEachCell(row++, object, cell);
    end_row();
  });
}

// --- text ---------------------------------------------------------------------

void WriteTextRow(Document::Ref v, FieldText& fields, ChunkedOutput& out) {
  ForEachField(v, [&](size_t i, Document::Ref field) {
    if (i > 0) out.Append('\t');
    out.Append(fields.Of(field));
  });
  out.Append('\n');
}

// --- CSV ----------------------------------------------------------------------

// Bytes that make a CSV field need quotes.
struct CSVSpecial {
  bool special[256];
  constexpr CSVSpecial() : special() {
    for (unsigned char c : {',', '"', '\r', '\n'}) special[c] = true;
  }
};
constexpr CSVSpecial kCSVSpecial;

// Whether text holds a byte that needs quotes: 16 bytes a step, since a
// nested value's JSON is long and always holds one.
bool HasCSVSpecial(std::string_view text) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= text.size(); i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, quote)),
                               _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    if (_mm_movemask_epi8(hit) != 0) return true;
  }
#endif
  bool special = false;
  for (; i < text.size(); ++i) special |= kCSVSpecial.special[static_cast<unsigned char>(text[i])];
  return special;
}

// A field is quoted when it holds a separator, a quote or a line break, and
// when it is the only field of its row and empty: an empty line is no row
// to a CSV reader. Quotes inside are doubled, copying the runs between them.
void AppendCSVField(std::string_view text, bool only_field, ChunkedOutput& out) {
  if (!(only_field && text.empty()) && !HasCSVSpecial(text)) {
    out.Append(text);
    return;
  }
  out.Append('"');
  for (size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"')) {
    out.Append(text.substr(0, quote + 1));
    out.Append('"');
    text.remove_prefix(quote + 1);
  }
  out.Append(text);
  out.Append('"');
}

void EndCSVRow(ChunkedOutput& out) { out.Append("\r\n"); }

void WriteCSVTable(Document::Ref list, const TableLayout& layout, FieldText& fields, ChunkedOutput& out) {
  const auto& headings = layout.headings();
  for (size_t column = 0; column < headings.size(); ++column) {
    if (column > 0) out.Append(',');
    AppendCSVField(headings[column], headings.size() == 1, out);
  }
  EndCSVRow(out);
  ForEachTableRow(
      list, layout,
      [&](size_t column, Document::Ref v) {
        if (column > 0) out.Append(',');
        AppendCSVField(fields.Of(v), headings.size() == 1, out);
      },
      [&] { EndCSVRow(out); });
}

void WriteCSVObject(Document::Ref object, FieldText& fields, ChunkedOutput& out) {
  size_t n = object.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out.Append(',');
    AppendCSVField(object.member(i).key(), n == 1, out);
  }
  EndCSVRow(out);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out.Append(',');
    AppendCSVField(fields.Of(object.member(i)), n == 1, out);
  }
  EndCSVRow(out);
}

// --- YAML ---------------------------------------------------------------------

// The code point at text[*i] (advancing *i past it); -1 for a byte that
// does not start valid UTF-8, which then counts as one byte.
int32_t NextCodePoint(std::string_view text, size_t* i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(*i);
  if (b < 0x80) {
    ++*i;
    return b;
  }
  size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (length == 0 || b > 0xF4 || *i + length > text.size()) {
    ++*i;
    return -1;
  }
  int32_t cp = b & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(*i + k) & 0xC0) != 0x80) {
      ++*i;
      return -1;
    }
    cp = (cp << 6) | (byte(*i + k) & 0x3F);
  }
  static constexpr std::array<int32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++*i;
    return -1;
  }
  *i += length;
  return cp;
}

// What YAML lets stand unescaped in a double-quoted scalar: printable code
// points other than the ones a YAML 1.1 reader takes as line breaks
// (U+0085, U+2028, U+2029) and the byte order mark.
bool PrintableInQuotes(int32_t cp) {
  if (cp < 0) return false;
  if (cp < 0x80) return cp >= 0x20 && cp != 0x7F;
  if (cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
  return (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
}

bool PlainASCII(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '.' || c == '/' || c == '-' || c == '@' || c == '+';
}

// Words that YAML 1.1 or 1.2 readers take as a boolean or null, in lower
// case; they are read so in any case.
bool ReservedWord(std::string_view text) {
  static constexpr std::array<std::string_view, 9> kWords = {"true", "false", "yes", "no", "on",
                                                             "off",  "y",     "n",   "null"};
  if (text.size() > 5) return false;
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  for (std::string_view word : kWords) {
    if (lower == word) return true;
  }
  return false;
}

// Whether text can be written unquoted and still read as this very text by
// any YAML reader. Deliberately narrow: a letter, '_', '/' or a non-ASCII
// character first (no number, date, indicator or special float starts so),
// then letters, digits, blanks inside and "_./-@+"; no reserved word.
bool PlainSafe(std::string_view text) {
  if (text.empty() || text.back() == ' ') return false;
  auto first = static_cast<unsigned char>(text[0]);
  bool first_ok = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' ||
                  first == '/' || first >= 0x80;
  if (!first_ok) return false;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (!PlainASCII(c)) return false;
      ++i;
    } else if (!PrintableInQuotes(NextCodePoint(text, &i))) {
      return false;
    }
  }
  return !ReservedWord(text);
}

void AppendHex(uint32_t value, int digits, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *out += kHex[(value >> shift) & 0xF];
}

// A double-quoted scalar on one line: every character YAML would not keep
// as it is, line breaks included, as an escape.
void AppendQuoted(std::string_view text, std::string* out) {
  *out += '"';
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    int32_t cp = NextCodePoint(text, &i);
    if (cp == '"' || cp == '\\') {
      *out += '\\';
      *out += static_cast<char>(cp);
    } else if (PrintableInQuotes(cp)) {
      out->append(text.substr(start, i - start));
    } else if (cp == '\n') {
      *out += "\\n";
    } else if (cp == '\t') {
      *out += "\\t";
    } else if (cp == '\r') {
      *out += "\\r";
    } else if (cp < 0) {
      *out += "\\uFFFD";  // as the JSON reader repairs such a byte
    } else if (cp <= 0xFF) {
      *out += "\\x";
      AppendHex(static_cast<uint32_t>(cp), 2, out);
    } else {
      *out += "\\u";
      AppendHex(static_cast<uint32_t>(cp), 4, out);
    }
  }
  *out += '"';
}

// Longer implicit keys are not allowed; such a key is written explicitly.
constexpr size_t kMaxImplicitKey = 1000;

class YAMLWriter {
 public:
  explicit YAMLWriter(ChunkedOutput& out) : out_(out) {}

  void Write(Document::Ref v) {
    if (IsContainer(v) && v.size() > 0) {
      Block(v, 0, false);
    } else {
      Scalar(v);
      out_.Append('\n');
    }
  }

 private:
  // A non-empty mapping or list whose lines are indented by indent; the
  // first line's indentation is already written when inline_first.
  void Block(Document::Ref v, size_t indent, bool inline_first) {
    if (v.is_object()) {
      for (size_t i = 0, n = v.size(); i < n; ++i) {
        if (i > 0 || !inline_first) out_.Pad(indent);
        Document::Ref member = v.member(i);
        text_.clear();
        AppendText(member.key(), &text_);
        if (text_.size() > kMaxImplicitKey) {
          out_.Append("? ");
          out_.Append(text_);
          out_.Append('\n');
          out_.Pad(indent);
        } else {
          out_.Append(text_);
        }
        out_.Append(':');
        AfterKey(member, indent + 2);
      }
      return;
    }
    bool first = true;
    v.ForEachElement([&](Document::Ref e) {
      if (!first || !inline_first) out_.Pad(indent);
      first = false;
      out_.Append("- ");
      if (IsContainer(e) && e.size() > 0) {
        Block(e, indent + 2, true);
      } else {
        Scalar(e);
        out_.Append('\n');
      }
    });
  }

  void AfterKey(Document::Ref v, size_t indent) {
    if (IsContainer(v) && v.size() > 0) {
      out_.Append('\n');
      Block(v, indent, false);
      return;
    }
    out_.Append(' ');
    Scalar(v);
    out_.Append('\n');
  }

  // Scalars and empty containers.
  void Scalar(Document::Ref v) {
    switch (v.kind()) {
      case Kind::kNull: out_.Append("null"); return;
      case Kind::kBool: out_.Append(v.as_bool() ? "true" : "false"); return;
      case Kind::kInt:
      case Kind::kDouble: Number(v.as_double()); return;
      case Kind::kString:
        text_.clear();
        AppendText(v.as_string(), &text_);
        out_.Append(text_);
        return;
      case Kind::kArray: out_.Append("[]"); return;
      case Kind::kObject: out_.Append("{}"); return;
    }
  }

  // YAML 1.1 readers take an exponent for a float only after a point.
  void Number(double d) {
    if (!std::isfinite(d)) {
      out_.Append(std::isnan(d) ? ".nan" : d > 0 ? ".inf" : "-.inf");
      return;
    }
    text_.clear();
    json::AppendDoubleJSON(d, &text_);
    size_t e = text_.find('e');
    if (e != std::string::npos && text_.find('.') == std::string::npos) text_.insert(e, ".0");
    out_.Append(text_);
  }

  static void AppendText(std::string_view text, std::string* out) {
    if (PlainSafe(text)) {
      out->append(text);
    } else {
      AppendQuoted(text, out);
    }
  }

  ChunkedOutput& out_;
  std::string text_;
};

}  // namespace

FormatWriter FindFormatWriter(std::string_view name) {
  struct Entry {
    std::string_view name;
    FormatWriter writer;
  };
  static constexpr std::array<Entry, 4> kWriters = {
      Entry{"text", WriteText}, Entry{"csv", WriteCSV}, Entry{"yaml", WriteYAML}, Entry{"jsonl", WriteJSONLines}};
  for (const Entry& entry : kWriters) {
    if (entry.name == name) return entry.writer;
  }
  return nullptr;
}

void WriteText(Document::Ref value, ChunkedOutput& out) {
  FieldText fields;
  if (!value.is_array()) {
    WriteTextRow(value, fields, out);
    return;
  }
  std::optional<TableLayout> layout;
  if (value.size() > 0) layout = TableLayout::Columns(value);
  if (layout) {
    ForEachTableRow(
        value, *layout,
        [&](size_t column, Document::Ref v) {
          if (column > 0) out.Append('\t');
          out.Append(fields.Of(v));
        },
        [&] { out.Append('\n'); });
    return;
  }
  value.ForEachElement([&](Document::Ref e) { WriteTextRow(e, fields, out); });
}

void WriteCSV(Document::Ref value, ChunkedOutput& out) {
  FieldText fields;
  std::optional<TableLayout> layout;
  if (value.is_array() && value.size() > 0) layout = TableLayout::Columns(value);
  if (layout) {
    // Mappings without keys have no column to show.
    if (!layout->headings().empty()) WriteCSVTable(value, *layout, fields, out);
    return;
  }
  if (value.is_object()) {
    if (value.size() > 0) WriteCSVObject(value, fields, out);
    return;
  }
  AppendCSVField(kValueColumn, true, out);
  EndCSVRow(out);
  auto row = [&](Document::Ref v) {
    AppendCSVField(fields.Of(v), true, out);
    EndCSVRow(out);
  };
  if (value.is_array()) {
    value.ForEachElement(row);
  } else {
    row(value);
  }
}

void WriteYAML(Document::Ref value, ChunkedOutput& out) { YAMLWriter(out).Write(value); }

void WriteJSONLines(Document::Ref value, ChunkedOutput& out) {
  json::ValueEncoder encoder;
  auto line = [&](Document::Ref v) {
    out.Append(encoder.Encode(v));
    out.Append('\n');
  };
  if (value.is_array()) {
    value.ForEachElement(line);
  } else {
    line(value);
  }
}

}  // namespace qelvo::printer
