// Waiting for a state (--wait-until, --wait-fail, --wait-timeout,
// --wait-interval): the same call repeated, with growing pauses, until an
// expression over its answer holds.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "cmd/duration.h"
#include "cmd/status_line.h"
#include "pkg/base/error.h"
#include "pkg/json/value.h"
#include "pkg/query/query.h"

namespace qelvo::cmd {

inline constexpr Nanoseconds kMaxWaitPause = std::chrono::seconds(60);

struct WaitConditions {
  const query::Expression* until;
  const query::Expression* fail;  // none without --wait-fail
  Nanoseconds timeout;
  std::string timeoutText;  // as the user wrote it, for the timeout message
  Nanoseconds interval;     // the first pause
};

// The clock, the sleep and the randomness of a wait; tests pass their own.
struct WaitRuntime {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(Nanoseconds)> sleep;
  std::function<double()> random;  // uniform in [0, 1)
};
WaitRuntime SystemWaitRuntime();

// How a wait ended without an error of its own: with the answer that met
// --wait-until, or (failed) the one that met --wait-fail.
struct WaitEnd {
  json::Object answer;
  bool failed = false;
  int calls = 0;
};

using AnswerCall = std::function<Result<json::Object>()>;

// Calls until an answer meets a condition (--wait-fail is looked at first,
// so a state the user called a failure is never taken for success). A call
// that fails ends the wait with its error, unless the request core would
// retry it (isRetryableCallError). After timeout, fails with exit status 4.
Result<WaitEnd> waitFor(const WaitConditions& conditions, const AnswerCall& call,
                        const WaitRuntime& runtime, StatusLine& status);

// The pause after pause: ×1.5, up to kMaxWaitPause (a longer first pause
// stays as it is).
Nanoseconds nextPause(Nanoseconds pause);

// pause lengthened by random × 10 % (random in [0, 1)).
Nanoseconds withJitter(Nanoseconds pause, double random);

// Whether the request core's retry rules would try the call again: an
// answer 429 or 5xx, or a transport error that reports a timeout or itself
// as temporary.
bool isRetryableCallError(const Error& err);

// "JMESPath 表达式错误: <message>", the wording of a query that fails.
Error queryError(const Error& cause);

}  // namespace qelvo::cmd
