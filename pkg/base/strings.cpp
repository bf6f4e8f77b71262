#include "pkg/base/strings.h"

#include "pkg/base/utf8.h"

#include <cstdint>
#include <cstdio>

namespace qelvo {
namespace {

// Separators, format characters and C1 controls are not printable; every
// other assigned-looking code point is kept as it is.
bool IsPrintable(char32_t r) {
  if (r < 0x20 || r == 0x7F) return false;
  if (r >= 0x80 && r <= 0xA0) return false;
  if (r == 0xAD || r == 0x1680 || r == 0x3000 || r == 0xFEFF || r == 0x205F) return false;
  if (r >= 0x2000 && r <= 0x200F) return false;
  if (r >= 0x2028 && r <= 0x202F) return false;
  if (r >= 0x2060 && r <= 0x206F) return false;
  if (r >= 0xE000 && r <= 0xF8FF) return false;
  if (r == 0xFFFE || r == 0xFFFF) return false;
  return true;
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Start of the UTF-8 sequence that ends at text[end - 1].
size_t LastRuneStart(std::string_view text, size_t end) {
  size_t i = end - 1;
  while (i > 0 && end - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    char32_t r = 0;
    size_t len = DecodeRune(text, begin, &r);
    if (len == 0 || !IsSpace(r)) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = LastRuneStart(text, end);
    char32_t r = 0;
    if (DecodeRune(text, start, &r) != end - start || !IsSpace(r)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  char buf[16];
  for (size_t i = 0; i < text.size();) {
    char32_t r = 0;
    size_t len = DecodeRune(text, i, &r);
    if (len == 0) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i]));
      out += buf;
      ++i;
      continue;
    }
    switch (r) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (IsPrintable(r)) {
          out.append(text.substr(i, len));
        } else if (r < 0x80) {
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(r));
          out += buf;
        } else if (r < 0x10000) {
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(r));
          out += buf;
        } else {
          std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(r));
          out += buf;
        }
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

size_t CodePointCount(std::string_view text) {
  // Most texts are ASCII: one byte, one code point.
  unsigned char high = 0;
  for (char c : text) high |= static_cast<unsigned char>(c);
  if (high < 0x80) return text.size();
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    char32_t r = 0;
    size_t len = DecodeRune(text, i, &r);
    i += len == 0 ? 1 : len;
  }
  return n;
}

std::string Fill(std::string_view fmt, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(fmt.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 's' && next != args.end()) {
      out.append(*next++);
      ++i;
    } else {
      out.push_back(fmt[i]);
    }
  }
  return out;
}

}  // namespace qelvo
