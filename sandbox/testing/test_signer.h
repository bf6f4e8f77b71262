// A second, independent signer for tests: it computes the Gwx-Authorization
// value the way a client does, with other OpenSSL calls than the gateway's
// verifier, so a shared mistake is unlikely to pass unnoticed.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/gateway/http.h"

namespace qelvo::sandbox::testing {

struct Signed {
  std::string access_key = "AKTEST0001";
  std::string secret_key = "sk-test-secret";
  std::string date = "20240102T030405Z";
  std::string request_id = "00000000-0000-4000-8000-000000000000";
};

// Query text from pairs: keys sorted (values of a key in order), escaped.
std::string QueryText(const std::vector<std::pair<std::string, std::string>>& params);

// "<ak> Headers=qelvo-gwx-request-id;gwx-date Signature=<base64>".
std::string Authorization(const Signed& s, const std::string& query_text, const std::string& body);

// A request to host with method, path and params, signed as s says.
HttpRequest SignedRequest(const Signed& s, const std::string& host, const std::string& method,
                          const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& params,
                          const std::string& body);

// The date value for a moment.
std::string DateText(std::chrono::system_clock::time_point t);

}  // namespace qelvo::sandbox::testing
