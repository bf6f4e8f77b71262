// Decoding through nlohmann-json's SAX parser, whose events build our Value
// directly. Our own code locates the first value of a text, limits nesting,
// repairs invalid UTF-8 and words errors.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pkg/json/json.h"
#include "pkg/json/messages.h"
#include "pkg/json/utf8.h"
#include "pkg/base/strings.h"

namespace qelvo::json {

namespace {

// Deeper documents are refused rather than risking the stack of the code
// that walks values recursively.
constexpr size_t kMaxDepth = 1024;

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t SkipWhitespace(std::string_view text, size_t i) {
  while (i < text.size() && IsWhitespace(text[i])) ++i;
  return i;
}

// Index just past the string that opens at text[i], or npos when it is not
// closed.
size_t SkipString(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Index just past the container that opens at text[i], matching brackets only
// by depth (the parser checks them properly), or npos when it is not closed.
size_t SkipContainer(std::string_view text, size_t i) {
  int depth = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      i = SkipString(text, i);
      if (i == std::string_view::npos) return i;
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    if ((c == ']' || c == '}') && --depth == 0) return i + 1;
    ++i;
  }
  return std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsScalarChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
         c == '.';
}

enum class Extent { kComplete, kEmpty, kIncomplete, kBadStart };

struct FirstValue {
  Extent extent;
  size_t begin;
  size_t end;  // meaningful for kComplete
};

// Where the first value of text lies. Numbers and literals extend over the
// run of characters that may form one; the parser judges that run.
FirstValue LocateFirstValue(std::string_view text) {
  size_t begin = SkipWhitespace(text, 0);
  if (begin == text.size()) return {Extent::kEmpty, begin, begin};
  char c = text[begin];
  size_t end;
  if (c == '{' || c == '[') {
    end = SkipContainer(text, begin);
  } else if (c == '"') {
    end = SkipString(text, begin);
  } else if (c == '-' || IsDigit(c) || c == 't' || c == 'f' || c == 'n') {
    end = begin;
    while (end < text.size() && IsScalarChar(text[end])) ++end;
  } else {
    return {Extent::kBadStart, begin, begin};
  }
  if (end == std::string_view::npos) return {Extent::kIncomplete, begin, begin};
  return {Extent::kComplete, begin, end};
}

// 'x' for a printable character, otherwise an escaped form such as '\x00'.
std::string QuoteChar(char c) {
  if (c == '\'') return "'\\''";
  if (c >= 0x20 && c < 0x7F) return std::string{'\'', c, '\''};
  std::string quoted = Quote(std::string_view(&c, 1));
  quoted.front() = quoted.back() = '\'';
  return quoted;
}

std::string InvalidCharacter(char c, std::string_view where) {
  return std::string(messages::kInvalidCharacter) + QuoteChar(c) + std::string(where);
}

// A run of characters that may form a number or literal is judged by its
// first character.
std::string_view ScalarRunMessage(std::string_view text, size_t i) {
  while (i > 0 && IsScalarChar(text[i - 1])) --i;
  char first = i < text.size() ? text[i] : '\0';
  if (first == 't' || first == 'f' || first == 'n') return messages::kBadLiteral;
  if (first == '-' || IsDigit(first)) return messages::kBadNumber;
  return messages::kBadStructure;
}

// A well-formed token in the wrong place, ending just before end. Glued to
// the number or literal before it ("01", "truefalse") it makes that one
// malformed; otherwise the structure is wrong.
std::string_view UnexpectedTokenMessage(std::string_view text, size_t end,
                                        const std::string& last_token) {
  if (end == 0 || end > text.size()) return messages::kBadStructure;
  char last = text[end - 1];
  size_t length;
  if (IsDigit(last)) {
    // The parser's token text is exact for numbers only.
    length = last_token.size();
  } else if (last == 'e' || last == 'l') {
    length = text.substr(0, end).ends_with("false") ? 5 : 4;
  } else {
    return messages::kBadStructure;
  }
  if (length > end) return messages::kBadStructure;
  size_t begin = end - length;
  if (begin == 0 || !IsScalarChar(text[begin - 1])) return messages::kBadStructure;
  return ScalarRunMessage(text, begin);
}

// nlohmann reports what went wrong only in its message text: lexical errors
// carry "; last read: '<token>'" after the scanner's own message, syntax
// errors name the unexpected token instead.
std::string_view ParserMessage(std::string_view text, size_t position,
                               const std::string& last_token,
                               const nlohmann::json::exception& e) {
  constexpr int kNumberOutOfRange = 406;
  if (e.id == kNumberOutOfRange) return messages::kBadNumber;
  std::string_view what = e.what();
  size_t lexical_end = what.find("; last read: '");
  if (lexical_end == std::string_view::npos) {
    return UnexpectedTokenMessage(text, position, last_token);
  }
  std::string_view lexical = what.substr(0, lexical_end);
  if (size_t dash = lexical.rfind(" - "); dash != std::string_view::npos) lexical.remove_prefix(dash + 3);
  if (lexical.starts_with("invalid string: control character")) return messages::kControlInString;
  if (lexical.starts_with("invalid string: missing closing quote")) return messages::kUnexpectedEnd;
  if (lexical.starts_with("invalid string")) return messages::kBadEscape;
  // A malformed number or literal: the scanner stopped at the character
  // before position, inside the run that holds it ("true-" is a bad literal).
  return ScalarRunMessage(text, std::min(position - 1, text.size()));
}

// The parser's errors are worded from its message text; the errors that users
// meet most (nothing there, cut-off input, junk before or after the value)
// are worded from the text itself.
Error DescribeFailure(std::string_view text, std::string_view parser_message) {
  FirstValue first = LocateFirstValue(text);
  switch (first.extent) {
    case Extent::kEmpty:
    case Extent::kIncomplete: return Error(std::string(messages::kUnexpectedEnd));
    case Extent::kBadStart: return Error(InvalidCharacter(text[first.begin], messages::kLookingForValue));
    case Extent::kComplete: break;
  }
  size_t rest = SkipWhitespace(text, first.end);
  if (rest < text.size()) return Error(InvalidCharacter(text[rest], messages::kAfterTopLevel));
  return Error(std::string(parser_message));
}

// Builds a Value from the parser's events. Containers being filled wait on a
// stack and move into their parent once closed.
class ValueBuilder {
 public:
  explicit ValueBuilder(std::string_view text) : text_(text) {}

  bool null() { return Add(Value()); }
  bool boolean(bool b) { return Add(Value(b)); }
  // Only texts that start with '-' arrive here, so 0 can only come from "-0",
  // which stays a negative zero.
  bool number_integer(int64_t i) { return Add(Value(i == 0 ? -0.0 : static_cast<double>(i))); }
  bool number_unsigned(uint64_t u) { return Add(Value(static_cast<double>(u))); }
  bool number_float(double d, const std::string&) { return Add(Value(d)); }
  bool string(std::string& s) { return Add(Value(std::move(s))); }
  // Only binary formats produce these.
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(size_t) { return Open(Object()); }
  bool key(std::string& k) {
    keys_.push_back(std::move(k));
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(size_t) { return Open(Array()); }
  bool end_array() { return Close(); }
  bool parse_error(size_t position, const std::string& last_token, const nlohmann::json::exception& e) {
    message_ = ParserMessage(text_, position, last_token, e);
    return false;
  }

  Value& root() { return root_; }
  std::string_view message() const { return message_; }

 private:
  bool Add(Value v) {
    if (open_.empty()) {
      root_ = std::move(v);
    } else if (open_.back().is_array()) {
      open_.back().as_array().push_back(std::move(v));
    } else {
      // Assigning keeps the last of duplicate keys.
      open_.back().as_object().insert_or_assign(std::move(keys_.back()), std::move(v));
      keys_.pop_back();
    }
    return true;
  }

  bool Open(Value container) {
    if (open_.size() == kMaxDepth) {
      message_ = messages::kTooDeep;
      return false;
    }
    open_.push_back(std::move(container));
    return true;
  }

  bool Close() {
    Value done = std::move(open_.back());
    open_.pop_back();
    return Add(std::move(done));
  }

  std::string_view text_;
  Value root_;
  std::vector<Value> open_;
  std::vector<std::string> keys_;  // one per open object, awaiting its value
  std::string_view message_ = messages::kBadStructure;
};

Result<Value> DecodeValidUTF8(std::string_view text) {
  ValueBuilder builder(text);
  // The parser skips a leading byte-order mark, which a JSON text must not
  // carry, and takes a NUL byte for the end of the input.
  bool parsed = !text.starts_with("\xEF\xBB\xBF") &&
                nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder) &&
                text.find('\0') == std::string_view::npos;
  if (!parsed) return DescribeFailure(text, builder.message());
  return std::move(builder.root());
}

}  // namespace

Result<Value> Decode(std::string_view text) {
  // Bytes that are not UTF-8 become U+FFFD, as lenient decoders do, rather
  // than failing the whole document; so do escapes of lone surrogates,
  // which stand for no character either.
  if (!internal::IsValidUTF8(text)) {
    std::string repaired = internal::ReplaceInvalidUTF8(text);
    internal::ReplaceLoneSurrogateEscapes(&repaired);
    return DecodeValidUTF8(repaired);
  }
  if (text.find("\\u") != std::string_view::npos) {
    std::string repaired(text);
    if (internal::ReplaceLoneSurrogateEscapes(&repaired)) return DecodeValidUTF8(repaired);
  }
  return DecodeValidUTF8(text);
}

Result<Value> DecodeFirst(std::string_view text) {
  FirstValue first = LocateFirstValue(text);
  if (first.extent != Extent::kComplete) return DescribeFailure(text, messages::kUnexpectedEnd);
  return Decode(text.substr(first.begin, first.end - first.begin));
}

}  // namespace qelvo::json
