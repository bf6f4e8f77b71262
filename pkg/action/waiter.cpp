/*
 * Runs a polling wait: waitFor calls the supplied read again and again and judges each answer in
 * one of two ways. With an until expression, ByExpressions checks the fail and until expressions;
 * without one, ByStatus checks returnObj.status. The wait stops on a verdict, on a call error the
 * request core would not retry, or at the deadline. Pauses start at the configured interval, grow
 * through nextPause and get jitter from withJitter, and each sleep is cut to the time left. The
 * clock, sleep and random draw come in through WaitRuntime, so the loop can run on fake time.
 */
#include "pkg/action/waiter.h"

#include <algorithm>
#include <random>
#include <thread>

#include "pkg/action/messages.h"
#include "pkg/base/exit_status.h"
#include "pkg/base/strings.h"
#include "pkg/core/retry.h"
#include "pkg/core/retry_loop.h"
#include "pkg/core/transport.h"
#include "pkg/json/json.h"
#include "pkg/query/messages.h"
#include "pkg/query/values.h"

namespace qelvo::action {
namespace {

// The expression's value for the answer, and whether it holds.
Result<json::Value> Evaluate(const query::Expression& expression, const json::Object& answer) {
  // The search runs over the whole answer wrapped as a json::Value. A search error is rewrapped
  // through queryError, so the user sees it as a failed query.
  auto value = expression.Search(json::Value(answer));
  if (!value.ok()) return queryError(value.error());
  return value;
}

std::string Shown(const json::Value& value) {
  auto text = json::Encode(value);
  // When encoding fails, json::DefaultText still gives the status line something to print.
  return text.ok() ? *text : json::DefaultText(value);
}

// How one answer left the wait: finished (met, failed) or going on, with
// the value the status line shows.
struct Verdict {
  bool met = false;
  bool failed = false;
  std::string shown;
};

// The fail expression runs first and returns at once when it holds, so an answer that meets both
// fail and until ends as failed. An error from either evaluation is passed up and ends the wait in
// waitFor.
Result<Verdict> ByExpressions(const WaitConditions& conditions, const json::Object& answer) {
  if (conditions.fail != nullptr) {
    auto failed = Evaluate(*conditions.fail, answer);
    if (!failed.ok()) return failed.error();
    if (query::IsTruthy(*failed)) return Verdict{false, true, ""};
  }
  auto met = Evaluate(*conditions.until, answer);
  if (!met.ok()) return met.error();
  return Verdict{query::IsTruthy(*met), false, Shown(*met)};
}

// The resource rule: settled, or for a deletion gone ("deleted").
Verdict ByStatus(const WaitConditions& conditions, const json::Object& answer) {
  json::Value status;
  // A missing returnObj or status leaves status default-constructed. Any status that is not a
  // string keeps the wait going.
  if (auto ret = answer.find("returnObj"); ret != answer.end()) {
    if (const json::Value* found = ret->second.find("status")) status = *found;
  }
  if (!status.is_string()) return Verdict{false, false, Shown(status)};
  const std::string& text = status.as_string();
  // With goneIsDone only the literal "deleted" finishes. For example, "running" during a deletion
  // keeps waiting, although the ordinary rule would accept it.
  bool met = conditions.goneIsDone ? text == "deleted" : isSettled(text);
  return Verdict{met, false, Shown(status)};
}

Error TimedOut(const WaitConditions& conditions, int calls) {
  const char* message = conditions.until != nullptr ? msg::kWaitTimedOut : msg::kWaitSettleTimedOut;
  return WithExitStatus(Fill(message, {conditions.timeoutText, std::to_string(calls)}), kExitWaitTimedOut);
}

// A 404 is a final answer, so its status sits inside the final mark.
bool NotFound(const Error& err) {
  const auto* final = err.As<core::FinalError>();
  // When a final mark is present, the 404 is looked for under that mark; otherwise it is looked
  // for anywhere along the chain.
  const auto* status = final != nullptr ? final->marked.As<core::RetryError>() : err.As<core::RetryError>();
  return status != nullptr && status->Status == 404;
}

}  // namespace

WaitRuntime SystemWaitRuntime() {
  // The engine is seeded once from random_device and shared by the lambda, so every copy of the
  // runtime draws from one sequence.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return WaitRuntime{
      [] { return std::chrono::steady_clock::now(); },
      [](Nanoseconds d) { std::this_thread::sleep_for(d); },
      [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); },
  };
}

Nanoseconds nextPause(Nanoseconds pause) {
  // For example, 5 s becomes 7.5 s, and 50 s would become 75 s but is capped at 60 s.
  auto grown = Nanoseconds(static_cast<int64_t>(static_cast<double>(pause.count()) * 1.5));
  // The outer max keeps a pause that is already above the cap: 90 s stays 90 s instead of dropping
  // to 60 s.
  return std::max(pause, std::min(grown, Nanoseconds(kMaxWaitPause)));
}

Nanoseconds withJitter(Nanoseconds pause, double random) {
  // For example, a draw of 0.5 on 10 s adds 0.5 s, giving 10.5 s. A draw below 1 keeps the result
  // under 10 % above pause.
  return pause + Nanoseconds(static_cast<int64_t>(static_cast<double>(pause.count()) * 0.1 * random));
}

bool isRetryableCallError(const Error& err) {
  // A final mark wins over any retryable status or network detail beneath it.
  if (core::IsFinal(err)) return false;
  // As searches the whole cause chain, so a status wrapped under extra context still counts.
  if (const auto* status = err.As<core::RetryError>()) return status->Status == 429 || status->Status >= 500;
  if (const auto* net = err.As<core::NetError>()) return net->timeout || net->temporary;
  return false;
}

bool isSettled(std::string_view status) {
  if (status == "pending") return false;
  // "running" and the empty string count as settled; for example, "creating" is not settled and
  // "stopped" is.
  return status == "running" || !status.ends_with("ing");
}

TimePoint deadlineAfter(TimePoint start, Nanoseconds timeout) {
  // Comparing against the room left, instead of adding first, keeps start + timeout from
  // overflowing the time point.
  if (timeout > TimePoint::max() - start) return TimePoint::max();
  return start + timeout;
}

Error queryError(const Error& cause) {
  return Error::Wrap(std::string(query::messages::kApplyFailed) + cause.message(), cause);
}

Result<WaitEnd> waitFor(const WaitConditions& conditions, const AnswerCall& call,
                        const WaitRuntime& runtime, printer::StatusLine& status) {
  const auto start = runtime.now();
  const TimePoint deadline = deadlineAfter(start, conditions.timeout);
  Nanoseconds pause = conditions.interval;
  for (int calls = 1;; ++calls) {
    // Every call gets the same overall deadline, not a per-call slice of it.
    auto answer = call(deadline);
    std::string shown;
    if (!answer.ok()) {
      // On a deletion wait a 404 ends the wait successfully with an empty answer. This is checked
      // before the retry rule, which would otherwise treat the final 404 as fatal.
      if (conditions.goneIsDone && NotFound(answer.error())) return WaitEnd{json::Object(), false, true, calls};
      // A non-retryable error is fatal only while time remains. Once the deadline has passed, any
      // error (such as a call cut off at the deadline) falls through to the timeout path and exit
      // status 4.
      if (!isRetryableCallError(answer.error()) && runtime.now() < deadline) return answer.error();
      shown = answer.error().message();
    } else {
      Result<Verdict> verdict = conditions.until != nullptr ? ByExpressions(conditions, *answer)
                                                            : Result<Verdict>(ByStatus(conditions, *answer));
      if (!verdict.ok()) return verdict.error();
      // The failed verdict is checked before met, which keeps the rule that fail wins.
      if (verdict->failed) return WaitEnd{std::move(*answer), true, false, calls};
      if (verdict->met) return WaitEnd{std::move(*answer), false, false, calls};
      shown = std::move(verdict->shown);
    }
    TimePoint now = runtime.now();
    status.Show(Fill(msg::kWaitStatus, {FormatSeconds(now - start), std::to_string(calls), shown}));
    // A call must end by the deadline, so none starts at it.
    if (now >= deadline) {
      status.Clear();
      return TimedOut(conditions, calls);
    }
    Nanoseconds left = deadline - now;
    Nanoseconds wanted = withJitter(pause, runtime.random());
    // The sleep never passes the deadline.
    runtime.sleep(std::min(wanted, left));
    // When the jittered pause reaches the deadline, the wait ends after the sleep without making
    // another call.
    if (wanted >= left) {
      status.Clear();
      return TimedOut(conditions, calls);
    }
    // Growth starts from the pause without jitter, so jitter does not compound from call to call.
    pause = nextPause(pause);
  }
}

}  // namespace qelvo::action
