#include "pkg/core/redirect_guard.h"

#include <cctype>

namespace qelvo::core {

namespace {

// A CURLU handle, released on every way out.
class Url {
 public:
  explicit Url(const CurlApi& api) : api_(api), handle_(api.url()) {}
  ~Url() {
    if (handle_ != nullptr) api_.url_cleanup(handle_);
  }
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;

  // A relative text is applied on top of the URL already held.
  bool Set(const std::string& text) {
    constexpr unsigned kAsLibcurlFollows = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE;
    return handle_ != nullptr && api_.url_set(handle_, CURLUPART_URL, text.c_str(), kAsLibcurlFollows) == CURLUE_OK;
  }

  std::optional<std::string> Get(CURLUPart part, unsigned flags = 0) const {
    char* text = nullptr;
    if (handle_ == nullptr || api_.url_get(handle_, part, &text, flags) != CURLUE_OK) return std::nullopt;
    std::string value(text);
    api_.free(text);
    return value;
  }

 private:
  const CurlApi& api_;
  CURLU* handle_;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> OriginOf(const CurlApi& api, const std::string& text) {
  Url url(api);
  if (!url.Set(text)) return std::nullopt;
  auto scheme = url.Get(CURLUPART_SCHEME);
  auto host = url.Get(CURLUPART_HOST);
  auto port = url.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{Lower(*scheme), Lower(*host), *port};
}

}  // namespace

std::optional<std::string> ResolveLocation(const CurlApi& api, const std::string& current_url,
                                           const std::string& location) {
  Url url(api);
  if (!url.Set(current_url) || !url.Set(location)) return std::nullopt;
  return url.Get(CURLUPART_URL);
}

bool SameHttpsOrigin(const CurlApi& api, const std::string& origin_url, const std::string& target) {
  auto from = OriginOf(api, origin_url);
  auto to = OriginOf(api, target);
  return from && to && from->scheme == "https" && *from == *to;
}

}  // namespace qelvo::core
