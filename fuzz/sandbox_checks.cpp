// The sandbox's checks of a request's text: arbitrary bytes, cut at the first
// two newlines into a Gwx-Authorization header, a Gwx-Date and a query text,
// go through the header and date parsers, the query parser and its canonical
// form, and the whole authentication against a fixed key pair. Nothing may
// crash or overflow; every refusal must carry a Rejection with a 4xx status;
// the canonical query text must read back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sandbox/gateway/auth.h"
#include "sandbox/gateway/query.h"
#include "sandbox/gateway/reply.h"
#include "sandbox/gateway/signature.h"

namespace sandbox = qelvo::sandbox;

namespace {

void CheckRefusal(const qelvo::Error& error) {
  const auto* rejection = error.As<sandbox::Rejection>();
  if (rejection == nullptr || rejection->status < 400 || rejection->status > 499) std::abort();
}

std::string_view Cut(std::string_view& rest) {
  size_t newline = rest.find('\n');
  std::string_view piece = rest.substr(0, newline);
  rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view header = Cut(rest);
  std::string_view date = Cut(rest);
  std::string_view raw_query = rest;

  if (auto auth = sandbox::ParseAuthorization(header); !auth) CheckRefusal(auth.error());
  if (auto when = sandbox::ParseGwxDate(date); when && date.size() != 16) std::abort();
  auto query = sandbox::ParseQuery(raw_query);
  if (!query) {
    CheckRefusal(query.error());
    return 0;
  }
  std::string canonical = sandbox::CanonicalQuery(*query);
  auto again = sandbox::ParseQuery(canonical);
  if (!again || sandbox::CanonicalQuery(*again) != canonical) std::abort();

  sandbox::HttpRequest request{"GET", "/", {}, ""};
  request.headers.emplace("Gwx-Authorization", std::string(header));
  request.headers.emplace("Gwx-Date", std::string(date));
  request.headers.emplace("Qelvo-Gwx-Request-Id", "00000000-0000-4000-8000-000000000000");
  static const sandbox::Credentials credentials{{"AKFUZZ", "sk-fuzz"}};
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1704164645));
  if (auto key = sandbox::Authenticate(request, canonical, credentials, now); !key) CheckRefusal(key.error());
  return 0;
}
