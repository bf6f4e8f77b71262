// The first line of the input is a JMESPath expression, the rest a JSON
// text: the query of the decoded document and the query of its Value must
// agree in result (encoded the same) or in error, under the same budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pkg/json/document.h"
#include "pkg/json/json.h"
#include "pkg/query/query.h"

namespace json = qelvo::json;
namespace query = qelvo::query;

namespace {

std::string Text(const query::Selection& s) {
  if (s.ref) return json::Encode(*s.ref);
  auto encoded = json::Encode(s.value);
  return encoded.ok() ? *encoded : "<unencodable>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  std::string_view expression = input.substr(0, newline);
  auto doc = json::Document::DecodeFirst(std::string(input.substr(newline + 1)));
  if (!doc.ok()) return 0;
  // Small enough to keep each run short, large enough to reach the
  // document walk's own limit.
  const query::Budget budget{1u << 14, 4};
  json::Value value = doc->root().ToValue();
  auto want = query::Apply(expression, value, budget);
  auto got = query::Apply(expression, *doc, budget);
  if (got.ok() != want.ok()) std::abort();
  if (!want.ok()) {
    if (got.error().message() != want.error().message()) std::abort();
    return 0;
  }
  auto encoded = json::Encode(*want);
  if (Text(*got) != (encoded.ok() ? *encoded : "<unencodable>")) std::abort();
  return 0;
}
