// Feeds arbitrary texts to the duration parser of the wait flags. It never
// aborts, whatever the length of a number; a value it gives has the sign
// the text asks for, survives a zero part appended ("0s"), and formats.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pkg/base/duration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = qelvo::ParseDuration(text);
  if (!parsed.ok()) {
    if (parsed.error().message().rfind("time: ", 0) != 0) std::abort();
    return 0;
  }
  bool negative = !text.empty() && text[0] == '-';
  if (negative ? parsed->count() > 0 : parsed->count() < 0) std::abort();
  std::string body = text.substr(!text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0);
  if (body != "0") {
    auto longer = qelvo::ParseDuration(text + "0s");
    if (!longer.ok() || *longer != *parsed) std::abort();
  }
  if (qelvo::FormatSeconds(*parsed).empty()) std::abort();
  return 0;
}
