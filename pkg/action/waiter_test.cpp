/*
 * Tests waitFor and its helpers on a fake clock. FakeTime supplies a runtime whose time moves only
 * through sleeps and an optional cost per call. Script replays a fixed list of answers or errors
 * and records each deadline it receives. Status and Transport build errors with the details the
 * waiter looks for. Each test builds its conditions through the fixture's Conditions, which
 * compiles the optional fail expression and keeps it alive in fail_. The tests then check the
 * WaitEnd or the error, the recorded sleeps and the final clock reading.
 */
#include "pkg/action/waiter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "pkg/base/exit_status.h"
#include "pkg/core/retry.h"
#include "pkg/core/retry_loop.h"
#include "pkg/core/transport.h"

namespace qelvo::action {
namespace {

using TimePoint = std::chrono::steady_clock::time_point;

using std::chrono::milliseconds;
using std::chrono::seconds;

// A clock that only moves when the waiter sleeps (plus what each call
// costs), and a fixed "random" draw.
struct FakeTime {
  // The clock starts at the default time point, so tests compare against TimePoint{} plus an
  // offset.
  std::chrono::steady_clock::time_point now{};
  Nanoseconds callCost{0};
  double draw = 0;
  std::vector<Nanoseconds> sleeps;

  // The lambdas capture this, so the FakeTime must outlive the runtime it returns. Each sleep is
  // recorded and also moves the clock forward.
  WaitRuntime Runtime() {
    return WaitRuntime{[this] { return now; },
                       [this](Nanoseconds d) {
                         sleeps.push_back(d);
                         now += d;
                       },
                       [this] { return draw; }};
  }
};

json::Object State(const std::string& status) {
  // Builds {"returnObj": {"status": status}}, the shape that ByStatus and the fixture's
  // expressions read.
  return json::Object{{"returnObj", json::Object{{"status", status}}}};
}

// Answers with the given outcomes in turn, the last one for ever.
struct Script {
  std::vector<Result<json::Object>> outcomes;
  FakeTime* time = nullptr;
  int calls = 0;
  std::vector<TimePoint> deadlines = {};
  Result<json::Object> operator()(TimePoint deadline) {
    deadlines.push_back(deadline);
    // Calls cost time only when a FakeTime is attached; otherwise they are instantaneous.
    if (time != nullptr) time->now += time->callCost;
    // The index clamps to the last outcome, so a one-outcome script gives the same answer for
    // ever.
    size_t i = std::min<size_t>(calls++, outcomes.size() - 1);
    return outcomes[i];
  }
};

Error Status(int status) {
  Error e = core::NewRetryError(core::RetryError(status, "{}", nullptr));
  // Statuses 429 and 5xx are left unmarked and all others get the final mark. Each error is then
  // wrapped under a text prefix, so the waiter must find its detail through a cause.
  Error sent = status == 429 || status >= 500 ? e : core::MarkFinal(e);
  return Error::Wrap("API 请求失败: " + sent.message(), sent);
}

Error Transport(bool timeout, bool temporary, bool final) {
  // The NetError flags feed the timeout or temporary branch of isRetryableCallError, and final
  // adds the mark that overrides them.
  Error e = Error::WithDetail("connection trouble", std::make_shared<core::NetError>(timeout, temporary));
  if (final) e = core::MarkFinal(e);
  return Error::Wrap("API 请求失败: " + e.message(), e);
}

class WaiterTest : public ::testing::Test {
 protected:
  WaitConditions Conditions(const char* fail = nullptr, Nanoseconds timeout = seconds(600)) {
    // fail_ is a member so the pointer handed out stays valid. A later call to Conditions replaces
    // it, which leaves the earlier pointer dangling.
    fail_ = fail != nullptr ? std::optional(query::Expression::Compile(fail).value()) : std::nullopt;
    // timeoutText is always "10m" whatever the timeout, so every timeout message in these tests
    // reads 10m. The first pause is 5 s.
    return WaitConditions{&until_, fail_ ? &*fail_ : nullptr, timeout, "10m", seconds(5)};
  }

  // Tests that need a different until reassign this before calling Conditions.
  query::Expression until_ = query::Expression::Compile("returnObj.status == 'running'").value();
  std::optional<query::Expression> fail_;
  std::ostringstream err_;
  printer::StatusLine silent_{err_, false};
  FakeTime time_;
};

TEST_F(WaiterTest, RepeatsUntilTheExpressionHoldsAndKeepsThatAnswer) {
  Script call{{State("creating"), State("creating"), State("running")}};
  auto end = waitFor(Conditions(), std::ref(call), time_.Runtime(), silent_);
  ASSERT_TRUE(end.ok()) << end.error().message();
  EXPECT_FALSE(end->failed);
  EXPECT_EQ(end->calls, 3);
  EXPECT_EQ(end->answer, State("running"));
  // Three calls give two sleeps: 5 s, then 5 × 1.5 = 7.5 s. The draw of 0 adds no jitter.
  EXPECT_EQ(time_.sleeps, (std::vector<Nanoseconds>{seconds(5), milliseconds(7500)}));
}

TEST_F(WaiterTest, PausesGrowByHalfUpToAMinuteWithUpToTenPercentMore) {
  std::vector<Nanoseconds> pauses;
  // Nine pauses from 5 s: the seventh is 56.953125 s, and 56.953125 × 1.5 ≈ 85.4 s is capped at 60
  // s.
  for (Nanoseconds p = seconds(5); pauses.size() < 9; p = nextPause(p)) pauses.push_back(p);
  std::vector<Nanoseconds> want = {seconds(5),          milliseconds(7500),       milliseconds(11250),
                                   milliseconds(16875), Nanoseconds(25312500000), Nanoseconds(37968750000),
                                   Nanoseconds(56953125000), seconds(60),           seconds(60)};
  EXPECT_EQ(pauses, want);
  EXPECT_EQ(nextPause(seconds(90)), seconds(90)) << "a first pause above the cap stays";
  EXPECT_EQ(withJitter(seconds(10), 0), seconds(10));
  EXPECT_EQ(withJitter(seconds(10), 0.5), milliseconds(10500));
  // 60 s plus 60 × 0.1 × 0.999999 ≈ 5.99999 s stays under 66 s.
  EXPECT_LT(withJitter(seconds(60), 0.999999), seconds(66));

  time_.draw = 0.999999;
  Script call{{State("creating"), State("creating"), State("running")}};
  ASSERT_TRUE(waitFor(Conditions(), std::ref(call), time_.Runtime(), silent_).ok());
  ASSERT_EQ(time_.sleeps.size(), 2u);
  EXPECT_GT(time_.sleeps[0], seconds(5));
  // A draw close to 1 puts the first sleep just under 5.5 s.
  EXPECT_LT(time_.sleeps[0], milliseconds(5500));
}

TEST_F(WaiterTest, GivesUpAfterTheTimeoutWithExitStatusFour) {
  time_.callCost = seconds(1);
  Script call{{State("creating")}, &time_};
  // Trace: call 1 ends at 1 s, sleep 5 to 6 s; call 2 ends at 7 s, sleep 7.5 to 14.5 s; call 3
  // ends at 15.5 s, sleep 11.25 to 26.75 s; call 4 ends at 27.75 s, the 16.875 s pause exceeds the
  // 2.25 s left, so the wait sleeps to 30 s and times out.
  auto end = waitFor(Conditions(nullptr, seconds(30)), std::ref(call), time_.Runtime(), silent_);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(ExitCodeOf(end.error()), kExitWaitTimedOut);
  // The wait-until wording is used because until is set, and the count equals the calls made.
  EXPECT_EQ(end.error().message(), "等待超时: 10m 内调用 " + std::to_string(call.calls) + " 次，--wait-until 条件仍未满足");
  // 1 s calls with pauses 5, 7.5, 11.25, then what is left of 30 s: a call
  // must end by the deadline, so none starts at it.
  EXPECT_EQ(call.calls, 4);
  EXPECT_EQ(time_.now - std::chrono::steady_clock::time_point{}, seconds(30));
}

TEST_F(WaiterTest, AFailureStateEndsTheWaitAndWinsOverSuccess) {
  Script call{{State("creating"), State("error")}};
  auto end = waitFor(Conditions("returnObj.status == 'error'"), std::ref(call), time_.Runtime(), silent_);
  ASSERT_TRUE(end.ok());
  EXPECT_TRUE(end->failed);
  EXPECT_EQ(end->calls, 2);
  EXPECT_EQ(end->answer, State("error"));

  Script both{{State("running")}};
  // As a fail expression, returnObj.status is truthy for "running", so the first answer meets both
  // conditions and fail wins.
  auto first = waitFor(Conditions("returnObj.status"), std::ref(both), time_.Runtime(), silent_);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first->failed);
}

TEST_F(WaiterTest, RetryableCallErrorsDoNotEndTheWait) {
  // The 503, 429 and network timeout each keep the wait going, and the fourth call meets until.
  Script call{{Status(503), Status(429), Transport(true, false, false), State("running")}};
  auto end = waitFor(Conditions(), std::ref(call), time_.Runtime(), silent_);
  ASSERT_TRUE(end.ok()) << end.error().message();
  EXPECT_EQ(end->calls, 4);

  // The stopping errors are a final 404 without goneIsDone, a final 400, a final-marked transport
  // error, and a plain error with no detail. Each is returned unchanged on the second call with
  // exit status 1, and the third outcome is never requested.
  for (Error stop : {Status(404), Status(400), Transport(false, false, true), Error("解析响应失败: x")}) {
    Script failing{{State("creating"), stop, State("running")}};
    auto ended = waitFor(Conditions(), std::ref(failing), time_.Runtime(), silent_);
    ASSERT_FALSE(ended.ok());
    EXPECT_EQ(ended.error().message(), stop.message());
    EXPECT_EQ(ExitCodeOf(ended.error()), 1);
    EXPECT_EQ(failing.calls, 2);
  }
}

TEST_F(WaiterTest, RetryableErrorsFollowTheRequestCoresRules) {
  struct Case {
    Error err;
    bool retryable;
  } cases[] = {
      {Status(500), true},  {Status(503), true},  {Status(429), true},
      {Status(404), false}, {Status(409), false}, {Transport(true, false, false), true},
      {Transport(false, true, false), true},      {Transport(false, false, true), false},
      {Error("plain"), false},
      {Error::Wrap("第 2 页: " + Status(502).message(), Status(502)), true},
  };
  // The last case is still retryable although its text changed, because As walks the cause chain
  // to the 502.
  for (const auto& c : cases) EXPECT_EQ(isRetryableCallError(c.err), c.retryable) << c.err.message();
}

TEST_F(WaiterTest, AnExpressionThatFailsToEvaluateEndsTheWait) {
  // abs compiles, but it fails when evaluated on a string, so the error comes back with
  // queryError's prefix.
  until_ = query::Expression::Compile("abs(returnObj.status)").value();
  Script call{{State("creating")}};
  auto end = waitFor(Conditions(), std::ref(call), time_.Runtime(), silent_);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.error().message().rfind("JMESPath 表达式错误: ", 0), 0u) << end.error().message();
}

// A call that the server holds for longer than the whole wait ends at the
// wait's deadline (the transport sees it), and the wait ends there with
// exit status 4, whatever error the cut call reports.
TEST_F(WaiterTest, TheTimeoutBoundsACallInFlight) {
  for (Error cut : {Transport(true, true, false), Error("API 请求失败: context deadline exceeded")}) {
    FakeTime time;
    std::vector<TimePoint> deadlines;
    auto held = [&](TimePoint deadline) -> Result<json::Object> {
      deadlines.push_back(deadline);
      // The held call jumps the clock 15 s but stops at the deadline it was handed.
      time.now = std::min(time.now + seconds(15), deadline);
      return cut;
    };
    // After the cut call the clock equals the deadline. That is why even the plain, non-retryable
    // error ends as a timeout rather than being returned.
    auto end = waitFor(Conditions(nullptr, seconds(2)), held, time.Runtime(), silent_);
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(ExitCodeOf(end.error()), kExitWaitTimedOut) << end.error().message();
    // Only one call is made, because the clock is already at the deadline after it.
    EXPECT_EQ(deadlines, std::vector<TimePoint>{TimePoint{} + seconds(2)});
    EXPECT_EQ(time.now - TimePoint{}, seconds(2));
  }
}

TEST_F(WaiterTest, EveryCallGetsTheSameDeadlineEvenAtTheEndOfTime) {
  Script call{{State("creating"), State("running")}};
  ASSERT_TRUE(waitFor(Conditions(), std::ref(call), time_.Runtime(), silent_).ok());
  // Both calls receive start plus 600 s; the deadline does not shrink as time passes.
  EXPECT_EQ(call.deadlines, std::vector<TimePoint>(2, TimePoint{} + seconds(600)));

  // A sum past the maximum clamps to TimePoint::max(). In the second case the sum fits exactly and
  // is returned unchanged.
  EXPECT_EQ(deadlineAfter(TimePoint::max() - seconds(1), seconds(5)), TimePoint::max());
  EXPECT_EQ(deadlineAfter(TimePoint{}, Nanoseconds::max()), TimePoint{} + Nanoseconds::max());
}

TEST(SettledTest, TransitionalStatesAreNotSettled) {
  struct Case {
    const char* status;
    bool settled;
  } cases[] = {
      {"running", true},   {"stopped", true},  {"error", true},    {"available", true}, {"", true},
      {"creating", false}, {"starting", false}, {"deleting", false}, {"pending", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSettled(c.status), c.settled) << c.status;
}

// Without --wait-until the resource's own status decides; a deletion is
// done once the resource is gone.
TEST_F(WaiterTest, TheResourceRuleWaitsForASettledStatus) {
  // A null until selects the resource rule, and goneIsDone starts false.
  WaitConditions rule{nullptr, nullptr, seconds(600), "10m", seconds(5)};
  Script created{{State("creating"), State("pending"), State("stopped")}};
  auto end = waitFor(rule, std::ref(created), time_.Runtime(), silent_);
  ASSERT_TRUE(end.ok()) << end.error().message();
  EXPECT_EQ(end->calls, 3);
  EXPECT_EQ(end->answer, State("stopped"));

  rule.goneIsDone = true;
  // The 503 keeps waiting, then the 404 under goneIsDone ends the wait as gone on call 3.
  Script deleted{{State("deleting"), Status(503), Status(404)}};
  auto gone = waitFor(rule, std::ref(deleted), time_.Runtime(), silent_);
  ASSERT_TRUE(gone.ok()) << gone.error().message();
  EXPECT_TRUE(gone->gone);
  EXPECT_EQ(gone->calls, 3);
  Script marked{{State("deleting"), State("running"), State("deleted")}};
  auto done = waitFor(rule, std::ref(marked), time_.Runtime(), silent_);
  ASSERT_TRUE(done.ok());
  EXPECT_FALSE(done->gone);
  EXPECT_EQ(done->calls, 3) << "for a deletion, running is not the end";

  rule.goneIsDone = false;
  Script missing{{Status(404)}};
  // Without goneIsDone the 404 is final, so the first call ends the wait with an error.
  auto lost = waitFor(rule, std::ref(missing), time_.Runtime(), silent_);
  ASSERT_FALSE(lost.ok()) << "a create whose resource vanished is an error";
  EXPECT_EQ(ExitCodeOf(lost.error()), 1);

  rule.timeout = seconds(1);
  // The single 1 s call lands exactly on the 1 s deadline, so there is no pause, and the message
  // uses the settle wording because until is null.
  time_.callCost = seconds(1);
  Script stuck{{State("creating")}, &time_};
  auto timed = waitFor(rule, std::ref(stuck), time_.Runtime(), silent_);
  ASSERT_FALSE(timed.ok());
  EXPECT_EQ(timed.error().message(), "等待超时: 10m 内调用 1 次，资源仍处于过渡状态");
}

TEST_F(WaiterTest, TheStatusLineShowsTimeCallsAndTheCurrentValue) {
  std::ostringstream err;
  printer::StatusLine terminal(err, true);
  until_ = query::Expression::Compile("returnObj.status").value();
  Script call{{State("")}, &time_};
  time_.callCost = seconds(1);
  // With a 6 s timeout the first call ends at 1 s. The 5 s pause equals the 5 s left, so the wait
  // sleeps, clears the line and times out.
  auto end = waitFor(Conditions(nullptr, seconds(6)), std::ref(call), time_.Runtime(), terminal);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(err.str(),
            "\r\033[K已等待 1s，第 1 次调用，当前值: \"\""
            "\r\033[K")
      << "the pause reaches the deadline, so no second call";
  // The clock is reset while callCost stays at 1 s.
  time_.now = {};
  std::ostringstream longer;
  printer::StatusLine row(longer, true);
  Script again{{State("")}, &time_};
  // With 8 s: call 1 ends at 1 s and the 5 s pause fits in the 7 s left; call 2 ends at 7 s. Then
  // the 7.5 s pause exceeds the 1 s left, so the line is cleared.
  ASSERT_FALSE(waitFor(Conditions(nullptr, seconds(8)), std::ref(again), time_.Runtime(), row).ok());
  EXPECT_EQ(longer.str(),
            "\r\033[K已等待 1s，第 1 次调用，当前值: \"\""
            "\r\033[K已等待 7s，第 2 次调用，当前值: \"\""
            "\r\033[K");
}

}  // namespace
}  // namespace qelvo::action
