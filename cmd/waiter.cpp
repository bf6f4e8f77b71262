/*
 * Polls a call until the until-expression holds, the fail-expression holds, a non-retryable error
 * occurs or the timeout passes, showing progress on the status line between calls. Pauses start at
 * the configured interval, grow by half each round up to kMaxWaitPause and get up to 10% random
 * jitter. Time, sleep and randomness come from WaitRuntime rather than from the system directly.
 */
#include "cmd/waiter.h"

#include <algorithm>
#include <random>
#include <thread>

#include "cmd/exit_status.h"
#include "cmd/workflow_messages.h"
#include "pkg/base/strings.h"
#include "pkg/core/retry.h"
#include "pkg/core/retry_loop.h"
#include "pkg/core/transport.h"
#include "pkg/json/json.h"
#include "pkg/query/messages.h"
#include "pkg/query/values.h"

namespace qelvo::cmd {
namespace {

// The expression's value for the answer, and whether it holds.
Result<json::Value> Evaluate(const query::Expression& expression, const json::Object& answer) {
  auto value = expression.Search(json::Value(answer));
  if (!value.ok()) return queryError(value.error());
  return value;
}

std::string Shown(const json::Value& value) {
  auto text = json::Encode(value);
  return text.ok() ? *text : json::DefaultText(value);
}

}  // namespace

WaitRuntime SystemWaitRuntime() {
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return WaitRuntime{
      [] { return std::chrono::steady_clock::now(); },
      [](Nanoseconds d) { std::this_thread::sleep_for(d); },
      [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); },
  };
}

Nanoseconds nextPause(Nanoseconds pause) {
  // Example: 2 s grows to 3 s, then 4.5 s, up to the cap; the max keeps a pause already above the
  // cap from shrinking.
  auto grown = Nanoseconds(static_cast<int64_t>(static_cast<double>(pause.count()) * 1.5));
  return std::max(pause, std::min(grown, Nanoseconds(kMaxWaitPause)));
}

Nanoseconds withJitter(Nanoseconds pause, double random) {
  // With random in [0, 1), a 2 s pause becomes between 2.0 and 2.2 s.
  return pause + Nanoseconds(static_cast<int64_t>(static_cast<double>(pause.count()) * 0.1 * random));
}

bool isRetryableCallError(const Error& err) {
  if (core::IsFinal(err)) return false;
  // Among HTTP statuses only 429 and 5xx are retried; among network errors, timeouts and temporary
  // ones.
  if (const auto* status = err.As<core::RetryError>()) return status->Status == 429 || status->Status >= 500;
  if (const auto* net = err.As<core::NetError>()) return net->timeout || net->temporary;
  return false;
}

Error queryError(const Error& cause) {
  return Error::Wrap(std::string(query::messages::kApplyFailed) + cause.message(), cause);
}

Result<WaitEnd> waitFor(const WaitConditions& conditions, const AnswerCall& call,
                        const WaitRuntime& runtime, StatusLine& status) {
  const auto start = runtime.now();
  Nanoseconds pause = conditions.interval;
  for (int calls = 1;; ++calls) {
    auto answer = call();
    if (!answer.ok()) {
      if (!isRetryableCallError(answer.error())) return answer.error();
      status.Show(Fill(msg::kWaitStatus, {FormatSeconds(runtime.now() - start), std::to_string(calls),
                                          answer.error().message()}));
    } else {
      // Fail is checked before until, so an answer matching both ends as a failure.
      if (conditions.fail != nullptr) {
        auto failed = Evaluate(*conditions.fail, *answer);
        if (!failed.ok()) return failed.error();
        if (query::IsTruthy(*failed)) return WaitEnd{std::move(*answer), true, calls};
      }
      auto met = Evaluate(*conditions.until, *answer);
      if (!met.ok()) return met.error();
      if (query::IsTruthy(*met)) return WaitEnd{std::move(*answer), false, calls};
      status.Show(Fill(msg::kWaitStatus, {FormatSeconds(runtime.now() - start), std::to_string(calls), Shown(*met)}));
    }
    Nanoseconds elapsed = runtime.now() - start;
    // The timeout is checked only after a call, so at least one call is made even with a zero
    // timeout.
    if (elapsed >= conditions.timeout) {
      status.Clear();
      return WithExitStatus(Fill(msg::kWaitTimedOut, {conditions.timeoutText, std::to_string(calls)}),
                            kExitWaitTimedOut);
    }
    // The sleep never overruns the remaining time, so the last call lands close to the deadline.
    runtime.sleep(std::min(withJitter(pause, runtime.random()), conditions.timeout - elapsed));
    pause = nextPause(pause);
  }
}

}  // namespace qelvo::cmd
