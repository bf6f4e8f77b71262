// Retries on request. The request core makes one attempt unless told
// otherwise, and so does every run by default; QELVO_RETRIES=N (or the
// settings key "retries") allows up to N more attempts on the failures its
// rules call retryable (429, 5xx, timeouts), with pauses that grow and
// vary, and never longer than a minute, whatever Retry-After asks.
#pragma once

#include <string_view>
#include <vector>

#include "pkg/action/action.h"
#include "pkg/base/error.h"
#include "pkg/core/retry.h"
#include "pkg/json/value.h"

namespace qelvo::action {

struct RetryPolicy {
  int retries = 0;  // attempts after the first
  core::Duration firstPause = std::chrono::milliseconds(500);  // doubled for each further pause
  core::Duration jitter = std::chrono::milliseconds(500);      // up to this much more, at random
  core::Duration longestPause = std::chrono::seconds(60);     // Retry-After included
  core::retry::SleepFunc sleep;  // the pause between attempts; none: the real wait
};

// The number of retries a setting asks for: "" is none; anything but a
// whole number of at most 9 digits (what configure accepts) is an error.
Result<int> ParseRetries(std::string_view text);

// Whether a call may be sent more than once: a read, or a change that
// carries a clientToken (the gateway answers a repeat with the same
// resource instead of making another).
bool MayRepeat(const ActionSpec& action, const json::Object& params);

// The per-call retry options of the request core for policy; none when it
// allows no retries.
std::vector<core::RetryOption> RetryOptions(const RetryPolicy& policy);

}  // namespace qelvo::action
