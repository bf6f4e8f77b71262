#include "pkg/core/retry.h"

#include <gtest/gtest.h>

#include "pkg/core/client.h"
#include "pkg/core/testing/fake_runtime.h"
#include "pkg/core/transport.h"
#include "pkg/core/testing/client_peer.h"

namespace qelvo::core {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

TEST(RetryAfter, SecondsAndDates) {
  system_clock::time_point now = testing::FixedWallTime();  // Tue, 02 Jan 2024 03:04:05 GMT
  struct Case {
    std::string value;
    Duration want;
  };
  const Case cases[] = {
      {"", 0s},
      {"3", 3s},
      {" 3 ", 3s},
      {"\t+7\n", 7s},
      {"-2", -2s},
      {"0", 0s},
      {"soon", 0s},
      {"3.5", 0s},
      {"99999999999999999999", 0s},                 // beyond 64 bits: not a number, not a date
      {"9223372036854775807", Duration::max()},     // saturates instead of wrapping
      {"Tue, 02 Jan 2024 04:04:05 GMT", 1h},        // IMF-fixdate
      {"Tuesday, 02-Jan-24 04:04:05 GMT", 1h},      // RFC 850
      {"Tue Jan  2 04:04:05 2024", 1h},             // asctime
      {"tue, 02 jan 2024 03:04:15 GMT", 10s},       // names in any case
      {"Mon, 01 Jan 2024 00:00:00 GMT", 0s},        // past
      {"Tue, 02 Jan 2024 03:04:05 GMT", 0s},        // now
      {" Tue, 02 Jan 2024 04:04:05 GMT", 0s},       // dates are read as they came
      {"Tue, 02 Jan 2024 04:04:05 UTC", 0s},
      {"Tue, 30 Feb 2024 04:04:05 GMT", 0s},        // no such day
      {"Tue, 02 Jan 2024 24:00:00 GMT", 0s},
      {"Tue, 02 Jan 4605 04:04:05 GMT", system_clock::time_point::max() - now},  // past the clock: as long as it goes
      {"Sat, 01 Jan 1000 00:00:00 GMT", 0s},        // before the clock
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRetryAfter(c.value, now), c.want) << "\"" << c.value << "\"";
}

TEST(HTTPDate, TwoDigitYearsAndDayPadding) {
  using namespace std::chrono;
  auto at = [](int y, unsigned m, unsigned d) { return system_clock::time_point(sys_days(year(y) / month(m) / day(d))); };
  EXPECT_EQ(ParseHTTPDate("Sunday, 06-Nov-94 00:00:00 GMT"), at(1994, 11, 6));
  EXPECT_EQ(ParseHTTPDate("Thursday, 01-Jan-70 00:00:00 GMT"), at(1970, 1, 1));
  EXPECT_EQ(ParseHTTPDate("Monday, 01-Jan-68 00:00:00 GMT"), at(2068, 1, 1));
  EXPECT_EQ(ParseHTTPDate("Sun Nov 16 00:00:00 1994"), at(1994, 11, 16));
  EXPECT_EQ(ParseHTTPDate("Sun Nov 6 00:00:00 1994"), at(1994, 11, 6));
  EXPECT_FALSE(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT trailing"));
  EXPECT_FALSE(ParseHTTPDate("Sun, 6 Nov 1994 08:49:37 GMT"));
}

// The clock's nanoseconds span 1677 to 2262; a date outside them is the
// clock's end, never an overflowed count.
TEST(HTTPDate, DatesBeyondTheClockSaturate) {
  EXPECT_EQ(ParseHTTPDate("Tue, 02 Jan 4605 04:04:05 GMT"), system_clock::time_point::max());
  EXPECT_EQ(ParseHTTPDate("Fri, 31 Dec 9999 23:59:59 GMT"), system_clock::time_point::max());
  EXPECT_EQ(ParseHTTPDate("Sat, 01 Jan 1000 00:00:00 GMT"), system_clock::time_point::min());
  EXPECT_LT(*ParseHTTPDate("Fri, 11 Apr 2262 00:00:00 GMT"), system_clock::time_point::max());
}

retry::Config Facility(const std::vector<retry::Option>& options) {
  retry::Config c;
  for (const auto& o : options) o(c);
  return c;
}

TEST(Combine, PerCallWinsAndOptionsChain) {
  std::vector<std::string> called;
  retryOption base;
  base.maxDelay = 5s;
  base.options = {retry::Attempts(3), retry::Delay(1s)};
  base.onRetry = [&](unsigned, const Error&) { called.push_back("base onRetry"); };
  base.delayTypeFunc = [](unsigned, const Error&, const retry::Config&) { return 1s; };
  retryOption perCall;
  perCall.options = {retry::Delay(2s)};
  perCall.shouldRetry = [](const Context&, const HttpResponse*, const std::optional<Error>&) { return true; };

  retryOption combined = base.combine(perCall);
  EXPECT_EQ(combined.maxDelay, 5s);
  ASSERT_EQ(combined.options.size(), 4u);
  retry::Config facility = Facility(combined.options);
  EXPECT_EQ(facility.attempts, 3u);
  EXPECT_EQ(facility.delay, 2s);
  ASSERT_TRUE(combined.onRetry);
  combined.onRetry(0, Error("x"));
  EXPECT_EQ(called, std::vector<std::string>{"base onRetry"});
  EXPECT_TRUE(combined.shouldRetry);
  EXPECT_TRUE(combined.delayTypeFunc);

  retryOption empty;
  EXPECT_EQ(Facility(empty.combine(empty).options).attempts, 1u) << "one attempt unless told otherwise";
  perCall.maxDelay = 0s;
  EXPECT_EQ(base.combine(perCall).maxDelay, 0s) << "a present zero is not absent";
}

TEST(RetryLoop, RetriesUntilSuccessWithBackOff) {
  std::vector<Duration> waits;
  std::vector<unsigned> retried;
  int calls = 0;
  Status st = retry::Do(
      [&]() -> Status { return ++calls < 3 ? Status(Error("try again")) : Status::Ok(); },
      {retry::Attempts(5), retry::OnRetry([&](unsigned n, const Error&) { retried.push_back(n); }),
       retry::WithSleep([&](const Context&, Duration d) {
         waits.push_back(d);
         return true;
       })});
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(retried, (std::vector<unsigned>{0, 1}));
  EXPECT_EQ(waits, (std::vector<Duration>{100ms, 200ms}));
}

TEST(RetryLoop, StopsAtFinalErrorsAndListsSeveralFailures) {
  int calls = 0;
  Status st = retry::Do([&]() -> Status { return ++calls == 2 ? MarkFinal(Error("fatal")) : Error("flaky"); },
                        {retry::Attempts(5), retry::WithSleep([](const Context&, Duration) { return true; })});
  EXPECT_EQ(calls, 2);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "All attempts fail:\n#1: flaky\n#2: fatal");

  calls = 0;
  st = retry::Do([&]() -> Status { return ++calls, Error("once"); }, {});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(st.error().message(), "once");
}

TEST(RetryLoop, ContextEndedBeforeOrDuring) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  cancel();
  int calls = 0;
  Status st = retry::Do([&]() -> Status { return ++calls, Status::Ok(); }, {retry::WithContext(ctx)});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(st.error().message(), "context canceled");

  auto [live, stop] = WithCancel(Context::Background());
  st = retry::Do([&]() -> Status { return ++calls, Error("flaky"); },
                 {retry::Attempts(0), retry::WithContext(live), retry::WithSleep([stop = stop](const Context& c, Duration) {
                    stop();
                    return !c.Err();
                  })});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(st.error().message(), "All attempts fail:\n#1: flaky\n#2: context canceled");
}

TEST(RetryLoop, MaxDelayCapsEveryWait) {
  std::vector<Duration> waits;
  Status st = retry::Do([]() -> Status { return Error("x"); },
                        {retry::Attempts(3), retry::MaxDelay(150ms),
                         retry::WithSleep([&](const Context&, Duration d) {
                           waits.push_back(d);
                           return true;
                         })});
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(waits, (std::vector<Duration>{100ms, 150ms}));
}

TEST(BackOff, DoublesWithoutOverflow) {
  retry::Config c;
  EXPECT_EQ(retry::BackOffDelay(1, c), 100ms);
  EXPECT_EQ(retry::BackOffDelay(3, c), 400ms);
  Duration big = retry::BackOffDelay(200, c);
  EXPECT_GT(big, Duration::max() / 4);
  EXPECT_EQ(retry::SaturatingAdd(big, big), Duration::max());
}

class ClientPolicyTest : public ::testing::Test {
 protected:
  Client MakeClient() {
    Config config;
    config.Runtime = testing::FakeRuntime(&clock);
    return New(config);
  }

  static HttpResponse Answer(int status, std::string retryAfter = "") {
    HttpResponse r;
    r.StatusCode = status;
    r.Body = "body";
    if (!retryAfter.empty()) r.Headers.Set("Retry-After", retryAfter);
    return r;
  }

  testing::FakeClock clock{testing::FixedWallTime(), {}, 0, {}};
};

TEST_F(ClientPolicyTest, StatusDecisions) {
  Client client = MakeClient();
  struct Case {
    int status;
    bool error;
    bool final;
  };
  const Case cases[] = {
      {200, false, false}, {204, false, false}, {299, false, false}, {100, true, true},  {301, true, true},
      {400, true, true},   {404, true, true},   {428, true, true},   {429, true, false}, {430, true, true},
      {499, true, true},   {500, true, false},  {503, true, false},  {599, true, false},
  };
  for (const auto& c : cases) {
    HttpResponse r = Answer(c.status);
    auto err = ClientPeer::defaultShouldRetry(client, Context(), &r, "body", std::nullopt);
    ASSERT_EQ(err.has_value(), c.error) << c.status;
    if (!err) continue;
    EXPECT_EQ(err->message(), "status(" + std::to_string(c.status) + ") body: body");
    EXPECT_EQ(IsFinal(*err), c.final) << c.status;
    // A marked RetryError is no longer seen as one.
    EXPECT_EQ(AsRetryError(*err) != nullptr, !c.final) << c.status;
    EXPECT_EQ(responseFromRetryError(*err).first != nullptr, !c.final) << c.status;
  }
}

TEST_F(ClientPolicyTest, RetryAfterOnlyFor429) {
  Client client = MakeClient();
  HttpResponse limited = Answer(429, " 3 ");
  auto err = ClientPeer::defaultShouldRetry(client, Context(), &limited, "b", std::nullopt);
  ASSERT_TRUE(err && AsRetryError(*err));
  EXPECT_EQ(AsRetryError(*err)->RetryAfter, 3s);
  EXPECT_EQ(AsRetryError(*err)->Body, "b");
  HttpResponse unavailable = Answer(503, "3");
  err = ClientPeer::defaultShouldRetry(client, Context(), &unavailable, "b", std::nullopt);
  EXPECT_EQ(AsRetryError(*err)->RetryAfter, 0s);
}

TEST_F(ClientPolicyTest, TransportErrors) {
  Client client = MakeClient();
  struct Case {
    bool timeout, temporary, retryable;
  };
  for (const auto& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
    Error transport = Error::WithDetail("Get \"u\": x", std::make_shared<NetError>(c.timeout, c.temporary));
    auto err = ClientPeer::defaultShouldRetry(client, Context(), nullptr, "", transport);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message(), "Get \"u\": x");
    EXPECT_EQ(IsFinal(*err), !c.retryable);
  }
  auto err = ClientPeer::defaultShouldRetry(client, Context(), nullptr, "", Error("no detail"));
  EXPECT_TRUE(IsFinal(*err));
}

TEST_F(ClientPolicyTest, DelayFunction) {
  Client client = MakeClient();
  retry::Config facility;
  auto retryAfter = [](Duration d) { return NewRetryError(RetryError(429, "", nullptr, d)); };

  retryOption settings;
  settings.maxDelay = 1s;
  auto wait = ClientPeer::defaultDelayTypeFunc(client, settings);
  EXPECT_EQ(wait(1, retryAfter(3s), facility), 1s) << "maxDelay caps Retry-After";
  EXPECT_EQ(wait(1, retryAfter(500ms), facility), 500ms);

  clock.randomByte = 0;  // no jitter
  EXPECT_EQ(wait(1, Error("x"), facility), 100ms);
  EXPECT_EQ(wait(2, retryAfter(-1s), facility), 200ms) << "a negative Retry-After counts as none";
  EXPECT_EQ(wait(1, MarkFinal(retryAfter(3s)), facility), 100ms) << "a marked RetryError is not read";
  clock.randomByte = 0xff;
  Duration jittered = wait(1, Error("x"), facility);
  EXPECT_GE(jittered, 100ms);
  EXPECT_LT(jittered, 200ms);

  settings.delayTypeFunc = [](unsigned n, const Error&, const retry::Config&) { return n * 1s; };
  wait = ClientPeer::defaultDelayTypeFunc(client, settings);
  EXPECT_EQ(wait(3, Error("x"), facility), 3s);
  EXPECT_EQ(wait(3, retryAfter(2s), facility), 1s);

  retryOption uncapped;
  EXPECT_EQ(ClientPeer::defaultDelayTypeFunc(client, uncapped)(1, retryAfter(1h), facility), 1h);
}

}  // namespace
}  // namespace qelvo::core
