// What the gateway sees of one HTTP exchange, independent of the server
// library so the gateway logic can be tested without sockets.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelvo::sandbox {

// HTTP header names compare without regard to case.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// One value per name; a repeated header keeps its first value.
using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

struct HttpRequest {
  std::string method;
  std::string target;  // path and raw query text, exactly as sent
  Headers headers;     // includes "Host"
  std::string body;

  // The value of header name, or "" when it is absent.
  std::string_view Header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string reason;  // one short line for the request log; never a secret
  bool drop = false;   // close the connection without answering
  std::chrono::milliseconds delay{0};  // wait this long before answering

  // Replaces the value of header name, or adds it.
  void SetHeader(std::string_view name, std::string value);
};

}  // namespace qelvo::sandbox
