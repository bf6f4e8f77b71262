// Calls through the client to an HTTPS server on loopback.
#include "pkg/core/client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "pkg/base/strings.h"
#include "pkg/core/testing/fake_runtime.h"
#include "pkg/core/testing/tls_fixture.h"
#include "pkg/core/testing/client_peer.h"
#include "pkg/json/json.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::core {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using testing::Reply;
using testing::ScopedEnv;

// Notes every call it gets in one shared log.
class RecordingHook : public Hook, public RequestDoneHook {
 public:
  // Each hook keeps a raw pointer to the fixture's log, so the log must outlive every client that
  // carries the hook. Hooks given the same log add their entries in the order the client calls
  // them, and the tests compare that order.
  RecordingHook(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  void BeforeRequest(const Context&, HttpRequest&) override { log_->push_back(name_ + ".BeforeRequest"); }
  void AfterResponse(const Context&, const HttpResponse& r) override {
    // An absent body is written as "-", so it can be told apart from an empty one.
    log_->push_back(name_ + ".AfterResponse " + std::to_string(r.StatusCode) + " " + r.Body.value_or("-"));
  }
  void AfterRequest(const Context&, const HttpRequest&, const HttpResponse* r,
                    const std::optional<Error>& err) override {
    // The entry reads "none" when the attempt got no response, as after a cancelled context or a
    // dropped connection, and "ok" when there was no error. Otherwise it holds the whole error
    // message, so tests can match the exact status and body text.
    log_->push_back(name_ + ".AfterRequest " + (r ? std::to_string(r->StatusCode) : "none") + " " +
                    (err ? err->message() : "ok"));
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Wraps retry::Attempts as a RetryOption that appends to the option list, so it combines with
// other RetryOptions in the same vector. The tests use it to bound how many exchanges the server
// sees.
RetryOption Attempts(unsigned n) {
  return [n](retryOption& o) { o.options.push_back(retry::Attempts(n)); };
}

class ClientTest : public ::testing::Test {
 protected:
  // The fake runtime is set on the copy of config, so every client made here reads time from the
  // fixture's clock and records sleeps instead of waiting. Each client also gets the "ecs"
  // endpoint pointing at the given server, which is the name CreateRequest uses.
  Client MakeClient(const HttpsServer& server, Config config = {}) {
    config.Runtime = testing::FakeRuntime(&clock);
    Client client = New(config);
    EXPECT_TRUE(client.RegisterEndpoint({"ecs", server.baseUrl()}).ok());
    return client;
  }

  static Request CreateRequest() {
    // This is the request most tests send: a POST to "ecs" with a JSON body. The query parameter
    // is added after Build, and the tests expect it in the target as "/v4/vm/create?regionID=r-1".
    auto built = NewQelvoRequestBuilder("ecs", "POST", "/v4/vm/create", "application/json")
                     .WithCredential(NewCredential("AKIDEXAMPLE", "SKEXAMPLESECRET"))
                     .WithBody(json::Object{{"name", "vm 1"}, {"count", 2}})
                     .Build();
    EXPECT_TRUE(built.ok());
    Request r = built.value();
    r.AddParam("regionID", "r-1");
    return r;
  }

  // Recomputes the signature the way the gateway does, from what arrived.
  static std::string ExpectedAuthorization(const httplib::Request& req) {
    // The query is everything after the first '?' of the raw target, and it is empty when there is
    // none.
    std::string target = req.target;
    size_t q = target.find('?');
    std::string query = q == std::string::npos ? "" : target.substr(q + 1);
    std::optional<std::string> body;
    // An empty received body is passed as absent, not as an empty string.
    if (!req.body.empty()) body = req.body;
    return generateSignature(**LoadCrypto(), query, body, req.get_header_value("Gwx-Date"),
                             req.get_header_value("Qelvo-Gwx-Request-Id"), "AKIDEXAMPLE", "SKEXAMPLESECRET");
  }

  // Points the client at the test CA so that the loopback HTTPS server's certificate is accepted.
  ScopedEnv bundle{"QELVO_CA_BUNDLE", testing::Pki().caCert.c_str()};
  // Clears both spellings of the proxy variable for the test's lifetime, so a proxy set in the
  // environment cannot divert the loopback calls.
  ScopedEnv proxyUpper{"HTTPS_PROXY", nullptr};
  ScopedEnv proxyLower{"https_proxy", nullptr};
  // The fixed wall time is what makes the Gwx-Date header a constant in the assertions.
  testing::FakeClock clock{testing::FixedWallTime(), {}, 0, {}};
  std::vector<std::string> log;
};

TEST_F(ClientTest, SuccessSendsASignedRequestAndKeepsTheBody) {
  // The server replies with the listed answers in order; this one has a single 200.
  HttpsServer server({{200, R"({"statusCode":"800","returnObj":{"id":"i-1"}})"}});
  Config config;
  // MetricHttpHook supplies the User-Agent checked below. The RecordingHook shows that a single
  // attempt calls each hook phase once.
  config.Hooks = {std::make_shared<MetricHttpHook>("0.1.0"), std::make_shared<RecordingHook>("log", &log)};
  Client client = MakeClient(server, config);

  auto response = client.RequestToEndpoint(Context(), CreateRequest());
  ASSERT_TRUE(response.ok()) << response.error().message();
  json::Object answer;
  ASSERT_TRUE(response->Parse(answer).ok());
  EXPECT_EQ(json::Value(answer), json::Decode(R"({"statusCode":"800","returnObj":{"id":"i-1"}})").value());
  EXPECT_EQ(response->Request.Url, server.baseUrl() + "/v4/vm/create?regionID=r-1");
  // For one success the hook order is BeforeRequest, then AfterResponse with the body, then
  // AfterRequest with no error.
  EXPECT_EQ(log, (std::vector<std::string>{"log.BeforeRequest",
                                           R"(log.AfterResponse 200 {"statusCode":"800","returnObj":{"id":"i-1"}})",
                                           "log.AfterRequest 200 ok"}));

  auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  const auto& req = received.front();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v4/vm/create?regionID=r-1");
  // The body's keys arrive in key order, "count" before "name", whatever order the builder's
  // object listed them in.
  EXPECT_EQ(req.body, R"({"count":2,"name":"vm 1"})");
  EXPECT_EQ(req.get_header_value("Content-Type"), "application/json");
  // 25 is the byte length of the body checked above.
  EXPECT_EQ(req.get_header_value("Content-Length"), "25");
  EXPECT_EQ(req.get_header_value("User-Agent"), "qelvo-cli-official/0.1.0");
  // Exactly one User-Agent header is sent.
  EXPECT_EQ(req.get_header_value_count("User-Agent"), 1u);
  EXPECT_EQ(req.get_header_value("Qelvo-Gwx-Request-Id"), "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(req.get_header_value("Gwx-Date"), "20240102T030405Z");
  // The signature is checked by recomputing it from what arrived. Any change to the query, body,
  // date or request ID after signing would fail this check.
  EXPECT_EQ(req.get_header_value("Gwx-Authorization"), ExpectedAuthorization(req));
  EXPECT_TRUE(req.get_header_value("Gwx-Authorization").starts_with("AKIDEXAMPLE Headers="));
  // With no Expect header, the body is sent without waiting for a 100-continue.
  EXPECT_FALSE(req.has_header("Expect"));
}

TEST_F(ClientTest, NotFoundIsFinalAndHooksGetItsAnswer) {
  const std::string body = R"({"statusCode":"404","message":"no such action"})";
  HttpsServer server({{404, body}});
  Config config;
  config.Hooks = {std::make_shared<RecordingHook>("a", &log), std::make_shared<RecordingHook>("b", &log)};
  // Three attempts are allowed, yet the 404 is final, so only one exchange happens and nothing
  // sleeps.
  config.RetryOptions = {Attempts(3)};
  Client client = MakeClient(server, config);

  auto response = client.RequestToEndpoint(Context(), CreateRequest());
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "status(404) body: " + body);
  EXPECT_TRUE(IsFinal(response.error()));
  EXPECT_EQ(server.received().size(), 1u) << "a final status is not retried";
  EXPECT_TRUE(clock.sleeps.empty());
  std::string after = "AfterRequest 404 status(404) body: " + body;
  // With two hooks, every BeforeRequest runs first, in hook order. Then each hook gets its
  // AfterResponse and AfterRequest pair before the next hook gets its own. AfterRequest sees the
  // error the call will return.
  EXPECT_EQ(log, (std::vector<std::string>{"a.BeforeRequest", "b.BeforeRequest", "a.AfterResponse 404 " + body,
                                           "a." + after, "b.AfterResponse 404 " + body, "b." + after}));
}

TEST_F(ClientTest, ServiceUnavailableOnceWithoutOptions) {
  const std::string body = R"({"message":"busy"})";
  HttpsServer server({{503, body}});
  Config config;
  config.Hooks = {std::make_shared<RecordingHook>("a", &log), std::make_shared<RecordingHook>("b", &log)};
  // There are no RetryOptions here, so the retryable 503 still gets one attempt, and the error is
  // not marked final.
  Client client = MakeClient(server, config);

  auto response = client.RequestToEndpoint(Context(), CreateRequest());
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "status(503) body: " + body);
  EXPECT_FALSE(IsFinal(response.error()));
  ASSERT_NE(AsRetryError(response.error()), nullptr);
  // AsRetryError exposes the status of the last answer.
  EXPECT_EQ(AsRetryError(response.error())->Status, 503);
  EXPECT_EQ(server.received().size(), 1u);
  std::string error = "status(503) body: " + body;
  EXPECT_EQ(log, (std::vector<std::string>{"a.BeforeRequest", "b.BeforeRequest", "a.AfterResponse 503 " + body,
                                           "a.AfterRequest 503 " + error, "b.AfterResponse 503 " + body,
                                           "b.AfterRequest 503 " + error}));
}

TEST_F(ClientTest, TooManyRequestsWaitsRetryAfterCappedByMaxDelay) {
  HttpsServer server({{429, "slow down", {{"Retry-After", "3"}}}});
  std::vector<unsigned> retried;
  Config config;
  // maxDelay of 1s caps the wait. Retry-After asks for 3s, so each of the two waits between the
  // three attempts is 1s, while the error still reports RetryAfter as 3s.
  config.RetryOptions = {Attempts(3), [&](retryOption& o) {
                           o.maxDelay = 1s;
                           o.onRetry = [&](unsigned n, const Error&) { retried.push_back(n); };
                         }};
  Client client = MakeClient(server, config);

  auto response = client.RequestToEndpoint(Context(), CreateRequest());
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "status(429) body: slow down");
  EXPECT_EQ(AsRetryError(response.error())->RetryAfter, 3s);
  EXPECT_EQ(server.received().size(), 3u);
  EXPECT_EQ(clock.sleeps, (std::vector<Duration>{1s, 1s}));
  // onRetry is called three times, numbered from 0, although only two waits happen.
  EXPECT_EQ(retried, (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(ClientTest, ServerErrorsBackOffThenSucceedWithTheSameSignedRequest) {
  HttpsServer server({{500, "e1"}, {500, "e2"}, {200, R"({"ok":true})"}});
  std::vector<std::string> attempts;
  Config config;
  config.Hooks = {std::make_shared<MetricHttpHook>("0.1.0")};
  // The recorder gets one entry per attempt: the URL, the status (0 without a response) and the
  // error text. The three entries show it runs after each attempt, not once per call.
  config.MetricsRecorderFn = [&](const HttpRequest& r, const HttpResponse* rsp, const std::optional<Error>& err) {
    attempts.push_back(r.Url + " " + std::to_string(rsp ? rsp->StatusCode : 0) + " " + (err ? err->message() : "ok"));
  };
  Client client = MakeClient(server, config);

  auto response = client.RequestToEndpoint(Context(), CreateRequest(), {Attempts(3)});
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->Response.Body, R"({"ok":true})");
  // The back-off doubles from 100ms: the first wait is 100ms and the second 200ms.
  EXPECT_EQ(clock.sleeps, (std::vector<Duration>{100ms, 200ms})) << "no jitter with zero random bytes";
  std::string url = server.baseUrl() + "/v4/vm/create?regionID=r-1";
  EXPECT_EQ(attempts, (std::vector<std::string>{url + " 500 status(500) body: e1", url + " 500 status(500) body: e2",
                                                url + " 200 ok"}));
  auto received = server.received();
  ASSERT_EQ(received.size(), 3u);
  // Every attempt carries the same body, request ID and Gwx-Authorization as the first, so the
  // request is signed once and resent as it is. The User-Agent also stays the hook's single value
  // on every attempt.
  for (const auto& req : received) {
    EXPECT_EQ(req.body, received.front().body);
    EXPECT_EQ(req.get_header_value("Qelvo-Gwx-Request-Id"), received.front().get_header_value("Qelvo-Gwx-Request-Id"));
    EXPECT_EQ(req.get_header_value("Gwx-Authorization"), received.front().get_header_value("Gwx-Authorization"));
    EXPECT_EQ(req.get_header_value("User-Agent"), "qelvo-cli-official/0.1.0");
  }
}

TEST_F(ClientTest, JitterIsAddedToTheBackOff) {
  HttpsServer server({{500, ""}});
  // A nonzero random byte adds jitter, so the one wait lies strictly between 100ms and 200ms.
  clock.randomByte = 0x01;
  Client client = MakeClient(server);
  ASSERT_FALSE(client.RequestToEndpoint(Context(), CreateRequest(), {Attempts(2)}).ok());
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_GT(clock.sleeps[0], 100ms);
  EXPECT_LT(clock.sleeps[0], 200ms);
}

// A context cancelled before the call stops it before any exchange. BeforeRequest still runs, and
// AfterRequest gets no response and the context's error.
TEST_F(ClientTest, CancelledContextMakesNoExchange) {
  HttpsServer server({{200, "{}"}});
  Config config;
  config.Hooks = {std::make_shared<RecordingHook>("a", &log)};
  Client client = MakeClient(server, config);
  auto [ctx, cancel] = WithCancel(Context::Background());
  cancel();
  auto response = client.RequestToEndpoint(ctx, CreateRequest(), {Attempts(3)});
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "context canceled");
  EXPECT_TRUE(server.received().empty());
  EXPECT_EQ(log, (std::vector<std::string>{"a.BeforeRequest", "a.AfterRequest none context canceled"}));
}

TEST_F(ClientTest, DefaultHeadersAreSharedAndHooksWin) {
  HttpsServer server({{200, "{}"}});
  Config config;
  // The header set is held by shared pointer, so the x-team header added after New still reaches
  // the server.
  config.DefaultHeaders = std::make_shared<Header>();
  // The hook's User-Agent replaces this default: the server sees one User-Agent, the hook's.
  config.DefaultHeaders->Add("user-agent", "default-agent");
  config.Hooks = {std::make_shared<MetricHttpHook>("0.1.0")};
  Client client = MakeClient(server, config);
  config.DefaultHeaders->Add("x-team", "core");  // after New: still sent

  ASSERT_TRUE(client.RequestToEndpoint(Context(), CreateRequest()).ok());
  const auto req = server.received().front();
  EXPECT_EQ(req.get_header_value("User-Agent"), "qelvo-cli-official/0.1.0");
  EXPECT_EQ(req.get_header_value_count("User-Agent"), 1u);
  EXPECT_EQ(req.get_header_value("X-Team"), "core");
}

TEST_F(ClientTest, EndpointResolution) {
  HttpsServer server({{200, "{}"}});
  Client client = MakeClient(server);
  // "vpc" has no registered endpoint, so the call fails until SetDefaultUrl gives the registry a
  // default that serves it.
  auto built = NewQelvoRequestBuilder("vpc", "GET", "/v1/list", "application/json").Build();
  auto response = client.RequestToEndpoint(Context(), built.value());
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "no endpoint registered for name: vpc");
  ClientPeer::registry(client)->SetDefaultUrl(server.baseUrl());
  EXPECT_TRUE(client.RequestToEndpoint(Context(), built.value()).ok());
  EXPECT_EQ(server.received().front().target, "/v1/list");

  Client moved = std::move(client);
  // After the move, the source client reports "endpoint registry is nil" instead of sending.
  response = client.RequestToEndpoint(Context(), built.value());  // NOLINT: a moved-from client
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "endpoint registry is nil");
}

TEST_F(ClientTest, ApiDomainOnLoopbackReachesEveryService) {
  HttpsServer server({{200, "{}"}});
  std::string domain = "localhost:" + std::to_string(server.port());
  ScopedEnv env("QELVO_API_DOMAIN", domain.c_str());
  Config config;
  // The client is made here, not through MakeClient, because the endpoint must come from
  // EndpointBaseURL, read after the variable is set.
  config.Runtime = testing::FakeRuntime(&clock);
  Client client = New(config);
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", EndpointBaseURL("ecs")}).ok());
  auto response = client.RequestToEndpoint(Context(), CreateRequest());
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->Request.Url, "https://ecs-global." + domain + "/v4/vm/create?regionID=r-1");
  EXPECT_EQ(server.received().front().get_header_value("Host"), "ecs-global." + domain);
}

TEST_F(ClientTest, CustomPredicateHandsOtherStatusesToParse) {
  HttpsServer server({{500, R"({"message":"m"})"}});
  Client client = MakeClient(server);
  // A predicate that never retries makes the 500 a success of the call. The error then comes from
  // Parse, whose message is the answer's document with every field, empty ones included.
  RetryOption keep = [](retryOption& o) {
    o.shouldRetry = [](const Context&, const HttpResponse*, const std::optional<Error>&) { return false; };
  };
  auto response = client.RequestToEndpoint(Context(), CreateRequest(), {keep});
  ASSERT_TRUE(response.ok()) << response.error().message();
  json::Object dest;
  Status st = response->Parse(dest);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            R"({"statusCode":"","requestId":"","returnObj":null,"code":"","message":"m","gwxErrCode":"","error":""})");
}

TEST_F(ClientTest, CustomPredicateRetriesWhatItAsksFor) {
  HttpsServer server({{200, "{}"}});
  Client client = MakeClient(server);
  // A predicate that always retries turns even a 200 into a retryable error. The result is two
  // exchanges, and the call fails with that 200's status and body.
  RetryOption always = [](retryOption& o) {
    o.shouldRetry = [](const Context&, const HttpResponse*, const std::optional<Error>&) { return true; };
  };
  auto response = client.RequestToEndpoint(Context(), CreateRequest(), {always, Attempts(2)});
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "status(200) body: {}");
  EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(ClientTest, SlowServerTimesOut) {
  // The server delays its answer by 1500ms, beyond the 200ms Timeout.
  HttpsServer server({{200, "{}", {}, 1500ms}});
  Config config;
  config.Timeout = 200ms;
  config.Hooks = {std::make_shared<RecordingHook>("a", &log)};
  Client client = MakeClient(server, config);
  auto response = client.RequestToEndpoint(Context(), CreateRequest());
  ASSERT_FALSE(response.ok());
  const std::string& text = response.error().message();
  // A transport error reads as the method, the quoted URL, and then the cause. A timeout is not
  // final, and the hook log holds only BeforeRequest and an AfterRequest with no response.
  EXPECT_TRUE(text.starts_with("Post \"" + server.baseUrl() + "/v4/vm/create?regionID=r-1\": ")) << text;
  EXPECT_NE(text.find("timed out"), std::string::npos) << text;
  EXPECT_FALSE(IsFinal(response.error())) << "a timeout may be retried";
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[1].starts_with("a.AfterRequest none Post ")) << log[1];
}

TEST_F(ClientTest, DeadlineOfTheContextBoundsTheExchange) {
  HttpsServer server({{200, "{}", {}, 1500ms}});
  Client client = MakeClient(server);
  // The context's 200ms deadline ends the call during the first exchange, so three allowed
  // attempts still give one received request.
  auto [ctx, cancel] = WithTimeout(Context::Background(), 200ms);
  auto response = client.RequestToEndpoint(ctx, CreateRequest(), {Attempts(3)});
  ASSERT_FALSE(response.ok());
  EXPECT_TRUE(response.error().message().ends_with("context deadline exceeded")) << response.error().message();
  EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(ClientTest, DroppedConnectionIsFinal) {
  testing::RawTlsServer server(/*dropping=*/true);
  Config config;
  config.Runtime = testing::FakeRuntime(&clock);
  Client client = New(config);
  std::string base = "https://localhost:" + std::to_string(server.port());
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", base}).ok());
  auto response = client.RequestToEndpoint(Context(), CreateRequest(), {Attempts(3)});
  ASSERT_FALSE(response.ok());
  EXPECT_TRUE(response.error().message().starts_with("Post \"" + base + "/v4/vm/create?regionID=r-1\": "))
      << response.error().message();
  // Under the default predicate a dropped connection is final: one connection is made despite
  // three attempts.
  EXPECT_TRUE(IsFinal(response.error()));
  EXPECT_EQ(server.connections(), 1) << response.error().message();
}

TEST_F(ClientTest, PredicateAskingToRetryATransportErrorRetriesThatError) {
  testing::RawTlsServer server(/*dropping=*/true);
  Config config;
  config.Runtime = testing::FakeRuntime(&clock);
  Client client = New(config);
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", "https://localhost:" + std::to_string(server.port())}).ok());
  RetryOption always = [](retryOption& o) {
    // Retries only an attempt that ended with an error and no response, so the dropped connection
    // is tried twice.
    o.shouldRetry = [](const Context&, const HttpResponse* r, const std::optional<Error>& err) {
      return r == nullptr && err.has_value();
    };
  };
  auto response = client.RequestToEndpoint(Context(), CreateRequest(), {always, Attempts(2)});
  ASSERT_FALSE(response.ok());
  EXPECT_TRUE(response.error().message().starts_with("Post ")) << response.error().message();
  EXPECT_EQ(server.connections(), 2);
}

// The two hooks of every API call, writing through a real recorder.
class LoggedCallTest : public ClientTest {
 protected:
  void SetUp() override {
    // The recorder writes to a file in the temporary directory. TearDown closes it and checks that
    // Close succeeded.
    recorder = LogNew(true, "info", path, "json", true, true).value();
  }
  void TearDown() override {
    EXPECT_TRUE(recorder->Close().ok());
  }

  Result<Response> Call(const HttpsServer& server) {
    Config config;
    // The log hook is given the service and action names of the call; each call writes one line.
    config.Hooks = {std::make_shared<MetricHttpHook>("0.1.0"), NewHTTPLogHook(recorder, "ecs", "CreateVM")};
    Client client = MakeClient(server, config);
    return client.RequestToEndpoint(Context(), CreateRequest());
  }

  json::Value Line() {
    // Only the first line is read, since each test makes one call.
    std::ifstream in(path);
    std::string line;
    EXPECT_TRUE(std::getline(in, line));
    return json::Decode(line).value();
  }

  testkit::TempDir dir;
  std::string path = (dir.path() / "client.log").string();
  std::shared_ptr<Recorder> recorder;
};

TEST_F(LoggedCallTest, ServiceUnavailableIsLoggedWithItsDocument) {
  HttpsServer server({{503, R"({"code":"Busy"})"}});
  ASSERT_FALSE(Call(server).ok());
  json::Value line = Line();
  // status_code is logged as a string. The "request" field merges the body's fields with the query
  // parameter into one document.
  EXPECT_EQ(*line.find("status_code"), json::Value("503"));
  EXPECT_EQ(*line.find("response"), json::Decode(R"({"code":"Busy"})").value());
  EXPECT_EQ(*line.find("request"), json::Decode(R"({"count":2,"name":"vm 1","regionID":"r-1"})").value());
  EXPECT_EQ(*line.find("endpoint"), json::Value(server.baseUrl()));
  EXPECT_EQ(*line.find("path"), json::Value("/v4/vm/create?regionID=r-1"));
  EXPECT_EQ(*line.find("request_id"), json::Value("00000000-0000-4000-8000-000000000000"));
  // The error field holds the same text as the error the call returns.
  EXPECT_EQ(*line.find("error"), json::Value(R"(status(503) body: {"code":"Busy"})"));
}

// The log masks a failed answer's secrets wherever it shows them, as a
// successful answer's; the caller still gets the answer's text whole.
TEST_F(LoggedCallTest, FailedAnswerIsLoggedWithItsStatusAndSecretsMasked) {
  const std::string body = R"({"code":"Bad","returnObj":{"adminPass":"hunter2","token":["t"]}})";
  HttpsServer server({{400, body}});
  auto response = Call(server);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "status(400) body: " + body);
  json::Value line = Line();
  EXPECT_EQ(*line.find("status_code"), json::Value("400"));
  // Masking replaces a whole value, so even an array becomes the string "******". The logged error
  // shows the masked body, while the returned error keeps the body unmasked.
  const std::string masked = R"({"code":"Bad","returnObj":{"adminPass":"******","token":"******"}})";
  EXPECT_EQ(*line.find("response"), json::Decode(masked).value());
  EXPECT_EQ(*line.find("error"), json::Value("status(400) body: " + masked));
}

TEST_F(LoggedCallTest, SuccessLeavesTheAnswerForParse) {
  HttpsServer server({{200, R"({"returnObj":{"id":"i-1"}})"}});
  auto response = Call(server);
  ASSERT_TRUE(response.ok());
  json::Object answer;
  ASSERT_TRUE(response->Parse(answer).ok());
  EXPECT_EQ(answer.count("returnObj"), 1u);
  // The success is logged in full, and Parse can still read the body afterwards.
  EXPECT_EQ(*Line().find("response"), json::Decode(R"({"returnObj":{"id":"i-1"}})").value());
}

}  // namespace
}  // namespace qelvo::core
