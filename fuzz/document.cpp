// Decodes arbitrary bytes both ways: the compact document and the Value
// decoder must accept the same texts, read the same values (the encoders'
// texts also tell -0 from 0 and show the member order) and word the same
// errors; so must a document read in place and the whole-text decoder. A
// document read while its text arrives, a piece at a time, must be the
// whole-text decoder's, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "pkg/json/arriving_text.h"
#include "pkg/json/document.h"
#include "pkg/json/json.h"

namespace json = qelvo::json;

namespace {

void CheckInPlace(const std::string& text) {
  auto value = json::Decode(text);
  auto doc = json::Document::DecodeInPlace(text);
  if (doc.ok() != value.ok()) std::abort();
  if (!value.ok()) {
    if (doc.error().message() != value.error().message()) std::abort();
    return;
  }
  auto encoded = json::Encode(*value);
  if (encoded.ok() && json::Encode(doc->root()) != *encoded) std::abort();
}

// Pieces of a size the text's length sets, each handed over once the
// reader waits for it, so that edges fall everywhere across inputs.
void CheckArriving(const std::string& text) {
  std::string buffer;
  buffer.reserve(text.size());
  json::ArrivingText arriving(buffer.data());
  json::ArrivingDocument reading(arriving, text.size());
  std::thread reader([&] { reading.Read(); });
  size_t piece = 1 + text.size() / 8;
  bool reading_on = true;
  for (size_t at = 0; at < text.size(); at += piece) {
    reading_on = reading_on && arriving.WaitForReader();
    buffer.append(text, at, piece);
    arriving.Arrived(buffer.size());
  }
  arriving.End(buffer.size(), true);
  reader.join();
  auto read = reading.Take(buffer);
  if (!read) return;
  auto whole = json::Document::DecodeFirst(text);
  if (!whole.ok() || json::Encode(read->root()) != json::Encode(whole->root())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckInPlace(std::string(text));
  CheckArriving(std::string(text));
  auto value = json::DecodeFirst(text);
  auto doc = json::Document::DecodeFirst(std::string(text));
  if (doc.ok() != value.ok()) std::abort();
  if (!value.ok()) {
    if (doc.error().message() != value.error().message()) std::abort();
    return 0;
  }
  if (!(doc->root().ToValue() == *value)) std::abort();
  for (int indent : {0, 2}) {
    auto encoded = json::Encode(*value, {.indent = indent});
    if (encoded.ok() && json::Encode(doc->root(), {.indent = indent}) != *encoded) std::abort();
  }
  return 0;
}
