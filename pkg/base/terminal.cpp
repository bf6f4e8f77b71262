#include "pkg/base/terminal.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "pkg/base/utf8.h"

namespace qelvo {
namespace {

bool IsEscapedControl(char32_t r) {
  return (r < 0x20 && r != '\n' && r != '\t') || (r >= 0x7F && r <= 0x9F);
}

void AppendEscape(const char* pattern, unsigned value, std::string* out) {
  char buf[8];
  std::snprintf(buf, sizeof buf, pattern, value);
  *out += buf;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t r = 0;
    size_t len = DecodeRune(text, i, &r);
    if (len == 0) {
      auto byte = static_cast<unsigned char>(text[i]);
      if (byte <= 0x9F) {
        AppendEscape("\\x%02x", byte, &out);
      } else {
        out += text[i];
      }
      ++i;
      continue;
    }
    if (IsEscapedControl(r)) {
      AppendEscape("\\u%04x", static_cast<unsigned>(r), &out);
    } else {
      out.append(text, i, len);
    }
    i += len;
  }
  return out;
}

bool IsTerminal(const std::ostream& stream) {
  if (&stream == &std::cout) return isatty(STDOUT_FILENO) == 1;
  if (&stream == &std::cerr) return isatty(STDERR_FILENO) == 1;
  return false;
}

}  // namespace qelvo
