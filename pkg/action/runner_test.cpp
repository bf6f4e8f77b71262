// The runner against a scripted transport: which calls it makes, how
// often, with what, and what it hands back to print.
#include "pkg/action/runner.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "pkg/base/exit_status.h"
#include "pkg/core/curl_command.h"
#include "pkg/json/json.h"

namespace qelvo::action {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Builds a JSON response with the given status and body. Retry-After is set only when retryAfter
// is non-empty.
core::HttpResponse Answer(int status, std::string body, std::string retryAfter = "") {
  core::HttpResponse r;
  r.StatusCode = status;
  r.Proto = "HTTP/1.1";
  r.Headers.Set("Content-Type", "application/json");
  if (!retryAfter.empty()) r.Headers.Set("Retry-After", retryAfter);
  r.Body = std::move(body);
  return r;
}

// The "a timeout is retried" case expects the request core to treat this error as retryable.
Error TimedOut() {
  return Error::WithDetail("Get \"https://x\": timeout", std::make_shared<core::NetError>(true, true));
}

// Answers each request by the path it goes to, from that path's queue (its
// last answer repeating), and keeps every request.
class ScriptedTransport final : public core::Transport {
 public:
  // The queue is chosen by URL path alone, so query parameters never change the answer. The front
  // is popped only while more answers remain, so the last answer serves every later request.
  Result<core::HttpResponse> RoundTrip(const core::HttpRequest& request, core::Duration) override {
    seen.push_back(request);
    auto parts = core::SplitUrl(request.Url);
    auto& queue = script[parts ? parts->path : ""];
    // A path with no script fails the round trip at once.
    if (queue.empty()) return Error("no answer scripted for " + request.Url);
    Result<core::HttpResponse> next = queue.front();
    if (queue.size() > 1) queue.pop_front();
    return next;
  }
  // Dereferences SplitUrl's result, so every recorded URL must parse.
  size_t To(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : seen) n += core::SplitUrl(r.Url)->path == path;
    return n;
  }

  std::map<std::string, std::deque<Result<core::HttpResponse>>> script;
  std::vector<core::HttpRequest> seen;
};

// The last member lists the names sent in the query string. Exchange puts every other parameter in
// a JSON body.
const ActionSpec kList{"net", "DescribeVpcs", "GET", "/v/list", "net", {"regionID", "pageNo", "pageSize"}};
const ActionSpec kCreate{"net", "CreateVpc", "POST", "/v/create", "net", {}};
const ActionSpec kDelete{"net", "DeleteVpc", "POST", "/v/delete", "net", {}};
const ActionSpec kShow{"net", "DescribeVpcAttribute", "GET", "/v/show", "net", {"regionID", "vpcID"}};

class RunnerTest : public ::testing::Test {
 protected:
  // Make copies transport_ as it is at the time of the call. A test that replaces transport_ must
  // therefore call Make afterwards.
  std::unique_ptr<Runner> Make(int retries = 0) {
    RunnerSetup setup;
    setup.settings.AccessKey = "AK";
    setup.settings.SecretKey = "SK";
    setup.version = "0.1.0";
    setup.transport = transport_;
    setup.retries.retries = retries;
    // Records each retry pause and returns true without waiting, so the next attempt follows at
    // once.
    setup.retries.sleep = [this](const core::Context&, core::Duration d) {
      retrySleeps_.push_back(d);
      return true;
    };
    // now_ moves only by the wait's own sleeps, so deadlines and timeouts run in simulated time.
    setup.runtime = WaitRuntime{[this] { return now_; },
                                [this](Nanoseconds d) {
                                  waitSleeps_.push_back(d);
                                  now_ += d;
                                },
                                [] { return 0.0; }};
    return std::make_unique<Runner>(std::move(setup));
  }

  std::shared_ptr<ScriptedTransport> transport_ = std::make_shared<ScriptedTransport>();
  std::vector<core::Duration> retrySleeps_;
  std::vector<Nanoseconds> waitSleeps_;
  TimePoint now_{};
};

// Retries only where they are asked for, allowed and useful.
TEST_F(RunnerTest, RetriesFollowThePolicyAndTheRules) {
  constexpr char kOk[] = R"({"statusCode":800})";
  struct Case {
    const char* name;
    int retries;
    const ActionSpec* action;
    json::Object params;
    std::vector<Result<core::HttpResponse>> answers;
    size_t attempts;
    bool ok;
  } cases[] = {
      {"two 503s then success", 2, &kList, {}, {Answer(503, "busy"), Answer(503, "busy"), Answer(200, kOk)}, 3, true},
      {"no retries asked for", 0, &kList, {}, {Answer(503, "busy"), Answer(200, kOk)}, 1, false},
      {"retries used up", 1, &kList, {}, {Answer(503, "busy"), Answer(503, "busy"), Answer(200, kOk)}, 2, false},
      {"a 404 is final", 2, &kList, {}, {Answer(404, "gone"), Answer(200, kOk)}, 1, false},
      {"a timeout is retried", 2, &kList, {}, {TimedOut(), Answer(200, kOk)}, 2, true},
      {"429 is retried", 2, &kList, {}, {Answer(429, "slow", "1"), Answer(200, kOk)}, 2, true},
      {"a change without a token is sent once", 2, &kCreate, {}, {Answer(503, "busy"), Answer(200, kOk)}, 1, false},
      {"a change with a token is retried", 2, &kCreate, {{"clientToken", "t-1"}},
       {Answer(503, "busy"), Answer(200, kOk)}, 2, true},
  };
  // Each case replaces transport_ before Make, so no answers or seen requests carry over between
  // cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport_ = std::make_shared<ScriptedTransport>();
    transport_->script[c.action->path] = {c.answers.begin(), c.answers.end()};
    auto answer = Make(c.retries)->Call(*c.action, c.params);
    EXPECT_EQ(answer.ok(), c.ok) << (answer.ok() ? "" : answer.error().message());
    // For "retries used up", retries 1 allows 2 attempts. Both get 503, so the call fails and the
    // queued 200 is never reached.
    EXPECT_EQ(transport_->seen.size(), c.attempts);
    for (const auto& r : transport_->seen) {
      // The signature header is the same on every attempt, matching one signed request sent again.
      EXPECT_EQ(r.Headers.Get("Gwx-Authorization"), transport_->seen[0].Headers.Get("Gwx-Authorization"))
          << "every attempt sends the one signed request";
    }
  }
}

TEST_F(RunnerTest, PausesGrowAndRetryAfterIsCappedAtAMinute) {
  // With three retries, the first pause is firstPause (500 ms) plus under 500 ms of jitter. The
  // second doubles to 1000 ms plus jitter. The 429's Retry-After of 3600 s is cut to longestPause,
  // 60 s.
  transport_->script["/v/list"] = {Answer(500, "x"), Answer(500, "x"), Answer(429, "x", "3600"), Answer(200, "{}")};
  ASSERT_TRUE(Make(3)->Call(kList, {}).ok());
  ASSERT_EQ(retrySleeps_.size(), 3u);
  EXPECT_GE(retrySleeps_[0], milliseconds(500));
  EXPECT_LT(retrySleeps_[0], milliseconds(1000));
  EXPECT_GE(retrySleeps_[1], milliseconds(1000));
  EXPECT_LT(retrySleeps_[1], milliseconds(1500));
  // Equality rather than a lower bound shows that no jitter is added once the cap applies.
  EXPECT_EQ(retrySleeps_[2], seconds(60)) << "an hour asked for, a minute waited";
}

TEST_F(RunnerTest, EveryPageOfARunGoesThroughOneTransport) {
  auto& pages = transport_->script["/v/list"];
  for (int page = 1; page <= 3; ++page) {
    // Each page reports totalPage 3 and one result. The queue hands them out in order.
    pages.emplace_back(Answer(200, R"({"returnObj":{"totalPage":3,"totalCount":3,"results":[{"id":)" +
                                       std::to_string(page) + "}]}}"));
  }
  // pageSize 1 with allPages makes Once fetch all three pages, with no item limit.
  auto merged = Make()->Once(kList, {{"pageSize", "1"}}, PagingOptions{true, std::nullopt});
  ASSERT_TRUE(merged.ok()) << merged.error().message();
  EXPECT_EQ(transport_->To("/v/list"), 3u);
  std::ostringstream out;
  ASSERT_TRUE(QueryAndPrint(out, "json", "returnObj.results[].id", *merged).ok());
  // The ids come out in page order.
  EXPECT_EQ(out.str(), "[\n  1,\n  2,\n  3\n]\n");
}

// The capture transport keeps the request, and the call still fails. The URL shows regionID, a
// query name of kList, sent in the query string.
TEST_F(RunnerTest, ACaptureTransportCatchesTheRequestAndSendsNothing) {
  RunnerSetup setup;
  setup.settings.AccessKey = "AK";
  setup.settings.SecretKey = "SK";
  auto capture = std::make_shared<core::CaptureTransport>();
  setup.transport = capture;
  Runner runner(std::move(setup));
  auto answer = runner.Call(kList, {{"regionID", "r1"}});
  EXPECT_FALSE(answer.ok());
  ASSERT_TRUE(capture->request().has_value());
  EXPECT_NE(capture->request()->Url.find("/v/list?regionID=r1"), std::string::npos) << capture->request()->Url;
}

// No until or fail condition, a 600 s timeout written as "10m", and a 5 s interval.
const WaitOptions kWait{"", "", seconds(600), "10m", seconds(5)};

// --wait: the change once, then its describe action until it settles.
TEST_F(RunnerTest, WaitOnResourceSendsTheChangeOnceAndDescribesIt) {
  // The create answer carries returnObj.vpcID, which WaitOnResource takes as the id to describe.
  transport_->script["/v/create"] = {Answer(200, R"({"returnObj":{"vpcID":"vpc-1"}})")};
  // With no retries, the 503 fails one describe call, yet the wait goes on to the third answer.
  transport_->script["/v/show"] = {Answer(200, R"({"returnObj":{"vpcID":"vpc-1","status":"creating"}})"),
                                   Answer(503, "busy"),
                                   Answer(200, R"({"returnObj":{"vpcID":"vpc-1","status":"running"}})")};
  DescribeSpec describe{kShow, "vpcID", false};
  // DescribeParams copies only regionID and the id into the describe call; name stays with the
  // change.
  auto outcome = Make()->WaitOnResource(kCreate, {{"regionID", "r1"}, {"name", "a"}}, describe, kWait);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message();
  EXPECT_EQ(transport_->To("/v/create"), 1u) << "a change is never repeated";
  EXPECT_EQ(transport_->To("/v/show"), 3u);
  EXPECT_NE(transport_->seen.back().Url.find("/v/show?regionID=r1&vpcID=vpc-1"), std::string::npos)
      << transport_->seen.back().Url;
  EXPECT_FALSE(outcome->afterPrint.has_value());
  EXPECT_EQ(outcome->answer.root().ToValue().find("returnObj")->find("status")->as_string(), "running");
}

TEST_F(RunnerTest, WaitOnADeletionEndsWhenTheResourceIsGone) {
  transport_->script["/v/delete"] = {Answer(200, R"({"statusCode":800,"returnObj":{}})")};
  // The 404 ends the wait. deletes is true and no until is set, so goneIsDone is passed as true.
  transport_->script["/v/show"] = {Answer(200, R"({"returnObj":{"status":"deleting"}})"), Answer(404, "{}")};
  DescribeSpec describe{kShow, "vpcID", true};
  // The delete answer has no vpcID, so the id comes from the change's own vpcID parameter.
  auto outcome = Make()->WaitOnResource(kDelete, {{"regionID", "r1"}, {"vpcID", "vpc-9"}}, describe, kWait);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message();
  EXPECT_EQ(transport_->To("/v/delete"), 1u);
  EXPECT_EQ(transport_->To("/v/show"), 2u);
  EXPECT_NE(transport_->seen[1].Url.find("vpcID=vpc-9"), std::string::npos) << "the id from the change's parameter";
  EXPECT_EQ(json::Encode(outcome->answer.root().ToValue()).value(), R"({"returnObj":{},"statusCode":800})")
      << "a deletion prints its own answer";
}

TEST_F(RunnerTest, WaitOnResourceWithConditionsAndItsFailures) {
  DescribeSpec describe{kShow, "vpcID", false};
  transport_->script["/v/create"] = {Answer(200, R"({"returnObj":{"vpcID":"vpc-1"}})")};
  // This single answer repeats, so every describe call reports status error.
  transport_->script["/v/show"] = {Answer(200, R"({"returnObj":{"status":"error"}})")};
  WaitOptions failing = kWait;
  failing.until = "returnObj.status == 'running'";
  failing.fail = "returnObj.status == 'error'";
  auto failed = Make()->WaitOnResource(kCreate, {}, describe, failing);
  // A met fail condition still returns ok. The error rides in afterPrint, so the answer can be
  // printed before the exit status kExitWaitFailed.
  ASSERT_TRUE(failed.ok()) << failed.error().message();
  ASSERT_TRUE(failed->afterPrint.has_value());
  EXPECT_EQ(ExitCodeOf(*failed->afterPrint), kExitWaitFailed);

  transport_ = std::make_shared<ScriptedTransport>();
  transport_->script["/v/create"] = {Answer(200, R"({"returnObj":{}})")};
  // Neither the answer's returnObj nor the empty parameters hold vpcID, so no describe call is
  // made.
  auto noId = Make()->WaitOnResource(kCreate, {}, describe, kWait);
  ASSERT_FALSE(noId.ok());
  EXPECT_EQ(noId.error().message(), "--wait: 响应中没有 returnObj.vpcID，参数中也没有 vpcID，无法确定要等待的资源");
  EXPECT_EQ(transport_->To("/v/show"), 0u);

  transport_ = std::make_shared<ScriptedTransport>();
  // A change without a clientToken is sent once, so the 400 becomes WaitOnResource's error after a
  // single request.
  transport_->script["/v/create"] = {Answer(400, "bad")};
  auto refused = Make()->WaitOnResource(kCreate, {}, describe, kWait);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "API 请求失败: status(400) body: bad");
  EXPECT_EQ(transport_->seen.size(), 1u);
}

}  // namespace
}  // namespace qelvo::action
