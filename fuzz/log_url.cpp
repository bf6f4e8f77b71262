// Feeds arbitrary error texts to the log's URL cleaning. Every http(s) URL
// left in the cleaned text has lost its query and fragment (a bare "?" at
// its end may stay), and a text without "http" comes out unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pkg/core/telemetry.h"

namespace {

bool InURL(char c) {
  return c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != '"';
}

// Length of the URL that starts at s[i] (the log's pattern), 0 for none.
size_t URLAt(std::string_view s, size_t i) {
  if (s.substr(i, 4) != "http") return 0;
  size_t j = i + 4;
  if (s.substr(j, 4) == "s://") {
    j += 4;
  } else if (s.substr(j, 3) == "://") {
    j += 3;
  } else {
    return 0;
  }
  size_t end = j;
  while (end < s.size() && InURL(s[end])) ++end;
  return end > j ? end - i : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string cleaned = qelvo::core::sanitizeError(qelvo::Error(text));
  if (text.find("http") == std::string::npos && cleaned != text) std::abort();
  std::string_view out = cleaned;
  for (size_t i = 0; i < out.size();) {
    size_t len = URLAt(out, i);
    if (len == 0) {
      ++i;
      continue;
    }
    std::string_view url = out.substr(i, len);
    if (url.find('#') != std::string_view::npos) std::abort();
    size_t q = url.find('?');
    if (q != std::string_view::npos && q + 1 != url.size()) std::abort();
    i += len;
  }
  return 0;
}
