// A request shown instead of sent: caught where the transport would send
// it, built and signed exactly as for sending, and written as a curl command
// line the user can read and run again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/core/http.h"
#include "pkg/core/transport.h"

namespace qelvo::core {

// A transport that catches requests instead of sending them: handed to a
// call, nothing reaches the network, and the call fails once its request
// is caught.
class CaptureTransport final : public Transport {
 public:
  Result<HttpResponse> RoundTrip(const HttpRequest& request, Duration) override;

  // The last request that would have been sent.
  const std::optional<HttpRequest>& request() const { return caught_; }

 private:
  std::optional<HttpRequest> caught_;
};

// "curl -X METHOD 'URL' -H 'Name: value' ... [--data-raw 'BODY'] [--cacert
// 'FILE']": every header in the order the request holds them, the value of
// Gwx-Authorization as <redacted> unless showSignature; --cacert when the
// client trusts caBundle instead of the system's store.
std::string curlCommandLine(const HttpRequest& request, bool showSignature,
                            std::string_view caBundle);

// text in single quotes for a POSIX shell ('\'' for a quote inside).
std::string shellQuote(std::string_view text);

}  // namespace qelvo::core
