// The dry run (--dry-run): the request is built and signed exactly as for
// sending, caught where the transport would send it, and printed as a curl
// command line the user can read and run again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/core/http.h"
#include "pkg/core/transport.h"

namespace qelvo::cmd {

// The transport for this run's calls: none (the client makes its own)
// unless a DryRunCapture is alive.
std::shared_ptr<core::Transport> callTransport();

// While it lives, calls are caught instead of sent: nothing reaches the
// network, and each call fails once the request is caught.
class DryRunCapture {
 public:
  DryRunCapture();
  ~DryRunCapture();
  DryRunCapture(const DryRunCapture&) = delete;
  DryRunCapture& operator=(const DryRunCapture&) = delete;

  // The last request that would have been sent.
  const std::optional<core::HttpRequest>& request() const;
};

// "curl -X METHOD 'URL' -H 'Name: value' ... [--data-raw 'BODY'] [--cacert
// 'FILE']": every header in the order the request holds them, the value of
// Gwx-Authorization as <redacted> unless showSignature; --cacert when the
// client trusts caBundle instead of the system's store.
std::string curlCommandLine(const core::HttpRequest& request, bool showSignature,
                            std::string_view caBundle);

// text in single quotes for a POSIX shell ('\'' for a quote inside).
std::string shellQuote(std::string_view text);

}  // namespace qelvo::cmd
