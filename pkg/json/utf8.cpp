#include "pkg/json/utf8.h"

#include "pkg/base/utf8.h"

namespace qelvo::json::internal {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The four hex digits at text[i], or -1.
int Hex4At(std::string_view text, size_t i) {
  if (i + 4 > text.size()) return -1;
  int value = 0;
  for (size_t k = i; k < i + 4; ++k) {
    char c = text[k];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool IsEscapedLowSurrogate(std::string_view text, size_t i) {
  if (text.substr(i, 2) != "\\u") return false;
  int unit = Hex4At(text, i + 2);
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
}  // namespace

size_t DecodedSequenceLength(std::string_view text, size_t i) {
  char32_t rune = 0;
  return DecodeRune(text, i, &rune);
}

bool IsValidUTF8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t len = ValidSequenceLength(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string ReplaceInvalidUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    size_t len = ValidSequenceLength(text, i);
    if (len == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool ReplaceLoneSurrogateEscapes(std::string* text) {
  // Most texts hold no \u escape at all.
  if (text->find("\\u") == std::string::npos) return false;
  std::string_view t = *text;
  bool replaced = false;
  bool in_string = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '"') {
      in_string = !in_string;
      continue;
    }
    if (!in_string || c != '\\') continue;
    int unit = t.substr(i + 1, 1) == "u" ? Hex4At(t, i + 2) : -1;
    if (unit < 0) {
      ++i;  // the escaped character, which may be a quote
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF && IsEscapedLowSurrogate(t, i + 6)) {
      i += 11;  // the pair
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      text->replace(i + 2, 4, "fffd");
      replaced = true;
    }
    i += 5;
  }
  return replaced;
}

}  // namespace qelvo::json::internal
