// Feeds arbitrary error texts to the log's URL cleaning. Every http(s) URL
// left in the cleaned text has lost its query and fragment (a bare "?" at
// its end may stay), and a text without "http" comes out as the secret
// masking alone leaves it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pkg/core/error_url.h"
#include "pkg/core/secret_text.h"
#include "pkg/core/telemetry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string cleaned = qelvo::core::sanitizeError(qelvo::Error(text));
  if (text.find("http") == std::string::npos && cleaned != qelvo::core::maskSecretsInText(text)) std::abort();
  std::string_view out = cleaned;
  for (size_t i = 0; i < out.size();) {
    size_t len = qelvo::core::URLLength(out, i);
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
