// Decodes arbitrary bytes as a document and prints it both ways, from the
// document and from its Value, as JSON and as a table, to a pipe and to a
// terminal: every pair must be the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "pkg/json/document.h"
#include "pkg/printer/printer.h"

namespace json = qelvo::json;
namespace printer = qelvo::printer;

namespace {

template <typename V>
std::string Printed(const char* format, bool terminal, const V& v) {
  std::ostringstream out;
  printer::Printer p(format, out);
  p.SetTerminal(terminal);
  qelvo::Status st = p.PrintValue(v);
  return st.ok() ? out.str() : "<failed: " + st.error().message() + ">";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = json::Document::DecodeFirst(std::string(reinterpret_cast<const char*>(data), size));
  if (!doc.ok()) return 0;
  json::Value value = doc->root().ToValue();
  for (const char* format : {"json", "table"}) {
    for (bool terminal : {false, true}) {
      if (Printed(format, terminal, doc->root()) != Printed(format, terminal, value)) std::abort();
    }
  }
  return 0;
}
