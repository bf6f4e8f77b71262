// The error of an answer that is not a success, the per-call retry settings
// and how they combine, and the Retry-After header.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/core/context.h"
#include "pkg/core/http.h"
#include "pkg/core/retry_loop.h"

namespace qelvo::core {

// Detail of the error for an answer that is not a success. Its text is
// "status(<Status>) body: <Body>"; the body is held once, in that text,
// which the error and every copy of it share.
struct RetryError : ErrorDetail {
  RetryError(int status, std::string_view body, std::shared_ptr<const HttpResponse> rsp,
             Duration retryAfter = Duration(0));

  int Status = 0;
  std::string_view Body;  // within the text
  std::shared_ptr<const HttpResponse> Rsp;
  Duration RetryAfter{0};  // what the server asked to wait; 0 when it did not ask

  std::string Error() const { return text_.message(); }

 private:
  friend qelvo::Error NewRetryError(RetryError e);
  qelvo::Error text_;
};

// An error carrying e as its detail, with e's text.
qelvo::Error NewRetryError(RetryError e);

// The RetryError that err itself carries (a marked one does not count).
const RetryError* AsRetryError(const qelvo::Error& err);

// The response and body of err when err itself is a RetryError, else none.
std::pair<std::shared_ptr<const HttpResponse>, std::optional<std::string_view>> responseFromRetryError(
    const qelvo::Error& err);

// Retry settings of a client (base) or of one call.
struct retryOption {
  std::optional<Duration> maxDelay;  // caps a Retry-After wait
  std::vector<retry::Option> options;
  retry::OnRetryFunc onRetry;
  std::function<bool(const Context& ctx, const HttpResponse* response, const std::optional<qelvo::Error>& err)>
      shouldRetry;  // replaces the built-in decision
  retry::DelayFunc delayTypeFunc;

  // Per-call values win over this record's; the facility options are one
  // attempt, then this record's, then the call's.
  retryOption combine(const retryOption& perCall) const;
};

using RetryOption = std::function<void(retryOption&)>;

// The wait a Retry-After value asks for: decimal seconds (white space around
// them allowed, a sign too), or an HTTP-date in any of its three forms
// measured from now (0 when past); 0 for an empty or unreadable value.
Duration ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now);

// An HTTP-date: IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete
// RFC 850 form "Sunday, 06-Nov-94 08:49:37 GMT" or asctime "Sun Nov  6
// 08:49:37 1994".
std::optional<std::chrono::system_clock::time_point> ParseHTTPDate(std::string_view value);

}  // namespace qelvo::core
