// Waiting for a state (--wait, --wait-until, --wait-fail, --wait-timeout,
// --wait-interval): a read repeated, with growing pauses, until an
// expression over its answer holds or the resource it shows has settled.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "pkg/base/duration.h"
#include "pkg/base/error.h"
#include "pkg/json/value.h"
#include "pkg/printer/status_line.h"
#include "pkg/query/query.h"

namespace qelvo::action {

inline constexpr Nanoseconds kMaxWaitPause = std::chrono::seconds(60);

using TimePoint = std::chrono::steady_clock::time_point;

struct WaitConditions {
  // none: the resource rule (isSettled) judges returnObj.status instead.
  const query::Expression* until;
  const query::Expression* fail;  // none without --wait-fail
  Nanoseconds timeout;
  std::string timeoutText;  // as the user wrote it, for the timeout message
  Nanoseconds interval;     // the first pause
  // A wait for a deletion: an answer "not found" (404) means it is done.
  bool goneIsDone = false;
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
  json::Object answer;  // empty when gone
  bool failed = false;
  bool gone = false;  // goneIsDone, and the resource was not found
  int calls = 0;
};

// One call, which must end by the deadline (the end of the whole wait).
using AnswerCall = std::function<Result<json::Object>(TimePoint deadline)>;

// Calls until an answer meets a condition (--wait-fail is looked at first,
// so a state the user called a failure is never taken for success). A call
// that fails ends the wait with its error, unless the request core would
// retry it (isRetryableCallError). After timeout, a call in flight
// included, fails with exit status 4.
Result<WaitEnd> waitFor(const WaitConditions& conditions, const AnswerCall& call,
                        const WaitRuntime& runtime, printer::StatusLine& status);

// Whether a described status is no longer passing from one state to
// another: anything but "pending" and the "…ing" states other than
// "running" ("creating", "starting", "deleting").
bool isSettled(std::string_view status);

// The end of a wait of timeout from start, the latest time point there is
// when the sum passes it.
TimePoint deadlineAfter(TimePoint start, Nanoseconds timeout);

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

}  // namespace qelvo::action
