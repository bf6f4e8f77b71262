// JSON writer. Layout and escaping follow the conventions of the common
// "HTML-safe" encoders so that output can be pasted into web pages and logs
// without further treatment.
#include <cmath>
#include <string>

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

void AppendAsciiEscape(unsigned char c, std::string* out) {
  switch (c) {
    case '"': *out += "\\\""; return;
    case '\\': *out += "\\\\"; return;
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    default:
      *out += "\\u00";
      *out += kHexDigits[c >> 4];
      *out += kHexDigits[c & 0xF];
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

void AppendQuoted(std::string_view text, bool html_safe, std::string* out) {
  *out += '"';
  size_t plain_start = 0;  // start of the run of bytes copied unchanged
  auto flush = [&](size_t i) { out->append(text.substr(plain_start, i - plain_start)); };
  const bool* plain = kPlainAscii.plain[html_safe ? 1 : 0];
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && plain[static_cast<unsigned char>(text[i])]) ++i;
    if (i == text.size()) break;
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (NeedsEscape(c, html_safe)) {
        flush(i);
        AppendAsciiEscape(c, out);
        plain_start = i + 1;
      }
      ++i;
      continue;
    }
    size_t len = internal::ValidSequenceLength(text, i);
    if (len == 0) {
      flush(i);
      *out += "\\ufffd";
      plain_start = ++i;
    } else if (IsLineSeparator(text, i, len)) {
      flush(i);
      *out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      plain_start = i += len;
    } else {
      i += len;
    }
  }
  flush(text.size());
  *out += '"';
}

// Writes values into out_, handing it to the sink, when there is one, each
// time it has grown past a chunk.
class Encoder {
 public:
  Encoder(const EncodeOptions& options, const TextSink* sink) : options_(options), sink_(sink) {
    if (sink_ != nullptr) out_.reserve(kChunk + kChunk / 4);
  }

  Status Write(const Value& v, int depth) {
    switch (v.kind()) {
      case Kind::kNull: out_ += "null"; return Status::Ok();
      case Kind::kBool: out_ += v.as_bool() ? "true" : "false"; return Status::Ok();
      case Kind::kInt: out_ += std::to_string(v.as_int()); return Status::Ok();
      case Kind::kDouble: return WriteDouble(v.as_double());
      case Kind::kString: AppendQuoted(v.as_string(), options_.html_safe, &out_); return Status::Ok();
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

  Status Write(Document::Ref v, int depth) {
    switch (v.kind()) {
      case Kind::kNull: out_ += "null"; return Status::Ok();
      case Kind::kBool: out_ += v.as_bool() ? "true" : "false"; return Status::Ok();
      case Kind::kInt:
      case Kind::kDouble: return WriteDouble(v.as_double());
      case Kind::kString: AppendQuoted(v.as_string(), options_.html_safe, &out_); return Status::Ok();
      case Kind::kArray: {
        // Elements are reached in order, each from the one before.
        Document::Ref element = v.size() > 0 ? v.element(0) : v;
        return WriteList('[', ']', v.size(), depth, [&](size_t i) {
          if (i > 0) element = element.following();
          return Write(element, depth + 1);
        });
      }
      case Kind::kObject:
        return WriteList('{', '}', v.size(), depth, [&](size_t i) {
          Document::Ref member = v.member(i);
          WriteKey(member.key());
          return Write(member, depth + 1);
        });
    }
    return Status::Ok();
  }

  // Hands what is left to the sink.
  Status Finish() {
    if (sink_ == nullptr || out_.empty()) return Status::Ok();
    Status s = (*sink_)(out_);
    out_.clear();
    return s;
  }

  std::string& out() { return out_; }

 private:
  static constexpr size_t kChunk = 1 << 20;

  Status WriteDouble(double d) {
    if (!std::isfinite(d)) {
      return Error(std::string(messages::kUnsupportedValue) + FormatDoubleDefault(d));
    }
    AppendDoubleJSON(d, &out_);
    return Status::Ok();
  }

  void WriteKey(std::string_view key) {
    AppendQuoted(key, options_.html_safe, &out_);
    out_ += options_.indent > 0 ? ": " : ":";
  }

  // write_item(i) writes item i after its separator and line break.
  template <typename WriteItem>
  Status WriteList(char open, char close, size_t size, int depth, WriteItem&& write_item) {
    if (size == 0) {
      out_ += open;
      out_ += close;
      return Status::Ok();
    }
    out_ += open;
    for (size_t i = 0; i < size; ++i) {
      if (i > 0) out_ += ',';
      NewLine(depth + 1);
      if (Status s = write_item(i); !s) return s;
      if (sink_ != nullptr && out_.size() >= kChunk) {
        if (Status s = Finish(); !s) return s;
      }
    }
    NewLine(depth);
    out_ += close;
    return Status::Ok();
  }

  void NewLine(int depth) {
    if (options_.indent <= 0) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(depth) * options_.indent, ' ');
  }

  const EncodeOptions& options_;
  const TextSink* sink_;
  std::string out_;
};

}  // namespace

Result<std::string> Encode(const Value& v, const EncodeOptions& options) {
  Encoder encoder(options, nullptr);
  if (Status s = encoder.Write(v, 0); !s) return s.error();
  return std::move(encoder.out());
}

std::string Encode(Document::Ref v, const EncodeOptions& options) {
  Encoder encoder(options, nullptr);
  (void)encoder.Write(v, 0);  // a document's numbers are all finite
  return std::move(encoder.out());
}

Status EncodeTo(Document::Ref v, const EncodeOptions& options, const TextSink& sink) {
  Encoder encoder(options, &sink);
  if (Status s = encoder.Write(v, 0); !s) return s;
  return encoder.Finish();
}

}  // namespace qelvo::json
