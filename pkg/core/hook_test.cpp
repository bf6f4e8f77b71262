#include "pkg/core/hook.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "pkg/core/testing/fake_runtime.h"
#include "pkg/json/json.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::core {
namespace {

using namespace std::chrono_literals;

HttpRequest Req(std::string method, std::string url, std::optional<std::string> body = std::nullopt) {
  HttpRequest r;
  r.Method = std::move(method);
  r.Url = std::move(url);
  r.Body = std::move(body);
  return r;
}

json::Value Json(std::string_view text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? v.value() : json::Value();
}

TEST(MetricHttpHook, ReplacesTheUserAgent) {
  MetricHttpHook hook("0.1.0");
  HttpRequest r = Req("GET", "https://h/");
  r.Headers.Add("user-agent", "qelvo-sdk-cpp/0.1.0");
  r.Headers.Add("User-Agent", "other");
  hook.BeforeRequest(Context(), r);
  EXPECT_EQ(*r.Headers.Values("User-Agent"), std::vector<std::string>{"qelvo-cli-official/0.1.0"});
}

TEST(Payloads, Request) {
  struct Case {
    std::string name;
    HttpRequest request;
    std::optional<std::string> want;  // JSON text
  };
  const Case cases[] = {
      {"repeated keys list, + is a space", Req("GET", "https://h/p?a=1&a=2&b=x+y"), R"({"a":["1","2"],"b":"x y"})"},
      {"body member replaces query", Req("POST", "https://h/p?b=q&c=1", R"({"b":"z"})"), R"({"b":"z","c":"1"})"},
      {"array body", Req("POST", "https://h/p", "[1,2]"), R"({"body":[1,2]})"},
      {"text body", Req("POST", "https://h/p", "not json"), R"({"body":"not json"})"},
      {"two values are text", Req("POST", "https://h/p", "{} {}"), R"({"body":"{} {}"})"},
      {"null body", Req("POST", "https://h/p", "null"), R"({"body":null})"},
      {"empty body", Req("POST", "https://h/p", ""), std::nullopt},
      {"nothing at all", Req("GET", "https://h/p"), std::nullopt},
      {"no URL", Req("GET", "", R"({"a":1})"), R"({"a":1})"},
  };
  for (const auto& c : cases) {
    auto payload = requestPayload(&c.request);
    ASSERT_EQ(payload.has_value(), c.want.has_value()) << c.name;
    if (c.want) {
      EXPECT_EQ(*payload, Json(*c.want)) << c.name;
    }
  }
  EXPECT_FALSE(requestPayload(nullptr));
}

TEST(Payloads, Response) {
  EXPECT_FALSE(responsePayload(nullptr));
  HttpResponse r;
  EXPECT_FALSE(responsePayload(&r)) << "no body";
  r.Body = "";
  EXPECT_FALSE(responsePayload(&r)) << "empty body";
  struct Case {
    std::string body;
    json::Value payload;
  } cases[] = {
      {R"({"statusCode":"800","returnObj":{"n":1}})", Json(R"({"statusCode":"800","returnObj":{"n":1}})")},
      {"<html>", json::Value("<html>")},
      {"{\"a\":1} x", json::Value("{\"a\":1} x")},
      {" [1,\"\\u00e9\"]\n", Json(R"([1,"é"])")},
      {"12", json::Value(12.0)},
      {"{\"a\":\"\xff\"}", Json(R"({"a":"\ufffd"})")},
  };
  for (const Case& c : cases) {
    r.Body = c.body;
    auto payload = responsePayload(&r);
    ASSERT_TRUE(payload) << c.body;
    EXPECT_EQ(payload->root().ToValue(), c.payload) << c.body;
    EXPECT_EQ(*r.Body, c.body) << "read, left whole";
  }
}

TEST(Payloads, DecodeJSONOrStringIsStrict) {
  EXPECT_EQ(decodeJSONOrString(" {\"a\":1}\n"), Json(R"({"a":1})"));
  EXPECT_EQ(decodeJSONOrString("{\"a\":1} x"), json::Value("{\"a\":1} x"));
  EXPECT_EQ(decodeJSONOrString("12"), json::Value(12.0));
  EXPECT_EQ(decodeJSONOrString(""), json::Value(""));
}

TEST(Payloads, LogPathAndBodies) {
  EXPECT_EQ(requestLogPath(Req("GET", "https://h:8443/v1/x?a=1&b=x+y")), "/v1/x?a=1&b=x+y");
  EXPECT_EQ(requestLogPath(Req("GET", "https://h/v1/x")), "/v1/x");
  EXPECT_EQ(requestLogPath(Req("GET", "")), "");
  std::optional<std::string> body = "bytes";
  ASSERT_NE(readAndRestoreBody(body), nullptr);
  EXPECT_EQ(*readAndRestoreBody(body), "bytes");
  EXPECT_EQ(*readAndRestoreBody(body), "bytes") << "reading again gives the same bytes";
  EXPECT_EQ(readAndRestoreBody(std::nullopt), nullptr);
}

// The hook writes through a real recorder into a JSON log file.
class HTTPLogHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = LogNew(true, "info", path, "json", true, true);
    ASSERT_TRUE(made.ok()) << made.error().message();
    recorder = made.value();
  }
  void TearDown() override {
    if (recorder) {
      EXPECT_TRUE(recorder->Close().ok());
    }
  }

  json::Value OnlyLine() {
    std::ifstream in(path);
    std::string line, extra;
    EXPECT_TRUE(std::getline(in, line));
    EXPECT_FALSE(std::getline(in, extra)) << "one line expected";
    return Json(line);
  }

  testkit::TempDir dir;
  std::string path = (dir.path() / "hook.log").string();
  std::shared_ptr<Recorder> recorder;
  testing::FakeClock clock{testing::FixedWallTime(), {}, 0, {}};
};

TEST_F(HTTPLogHookTest, RecordsTheExchange) {
  auto hook = NewHTTPLogHook(recorder, "ecs", "ListInstances", testing::FakeRuntime(&clock));
  HttpRequest request = Req("POST", "https://ecs-global.example:8443/v4/list?regionID=r1", R"({"page":2})");
  request.Headers.Set("qelvo-gwx-request-id", "req-1");
  hook->BeforeRequest(Context(), request);
  clock.mono += 1500ms + 999us;
  HttpResponse response;
  response.StatusCode = 200;
  response.Body = R"({"statusCode":"800"})";
  hook->AfterRequest(Context(), request, &response, std::nullopt);

  json::Value line = OnlyLine();
  EXPECT_EQ(*line.find("event"), json::Value("http_request"));
  EXPECT_EQ(*line.find("product"), json::Value("ecs"));
  EXPECT_EQ(*line.find("action"), json::Value("ListInstances"));
  EXPECT_EQ(*line.find("method"), json::Value("POST"));
  EXPECT_EQ(*line.find("endpoint"), json::Value("https://ecs-global.example:8443"));
  EXPECT_EQ(*line.find("path"), json::Value("/v4/list?regionID=r1"));
  EXPECT_EQ(*line.find("status_code"), json::Value("200"));
  EXPECT_EQ(*line.find("request_id"), json::Value("req-1"));
  EXPECT_EQ(*line.find("duration_ms"), json::Value(1500));
  EXPECT_EQ(*line.find("request"), Json(R"({"page":2,"regionID":"r1"})"));
  EXPECT_EQ(*line.find("response"), Json(R"({"statusCode":"800"})"));
  EXPECT_EQ(line.find("error"), nullptr);
  EXPECT_EQ(request.Body, R"({"page":2})") << "the request body is still whole";
  EXPECT_EQ(response.Body, R"({"statusCode":"800"})") << "the response body is still whole";
}

TEST_F(HTTPLogHookTest, WithoutResponseOrStart) {
  auto hook = NewHTTPLogHook(recorder, "ecs", "Get", testing::FakeRuntime(&clock));
  HttpRequest request = Req("GET", "https://h/x");
  hook->AfterRequest(Context(), request, nullptr, Error("status(404) body: nope"));
  json::Value line = OnlyLine();
  EXPECT_EQ(*line.find("status_code"), json::Value("unknown"));
  EXPECT_EQ(*line.find("duration_ms"), json::Value(0));
  EXPECT_EQ(*line.find("error"), json::Value("status(404) body: nope"));
  EXPECT_EQ(line.find("response"), nullptr);
  EXPECT_EQ(line.find("request"), nullptr);
}

// Without a recorder, or with a silent one, the hook writes nothing
// anywhere and leaves both payloads as they were, even ones it could not
// decode.
TEST(HTTPLogHook, WithoutRecorderDoesNothing) {
  testkit::TempDir dir;
  std::string captured = (dir.path() / "stderr").string();
  for (std::shared_ptr<Recorder> recorder : {std::shared_ptr<Recorder>(), std::make_shared<Recorder>()}) {
    auto hook = NewHTTPLogHook(recorder, "ecs", "Get");
    HttpRequest request = Req("POST", "https://h/x?token=1", R"({"adminPass":"p")");
    HttpResponse response;
    response.StatusCode = 400;
    response.Body = "{\"a\":";
    fflush(stderr);
    int saved = dup(2);
    FILE* sink = std::fopen(captured.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), 2);
    hook->BeforeRequest(Context(), request);
    hook->AfterResponse(Context(), response);
    hook->AfterRequest(Context(), request, &response, Error("status(400) body: {\"a\":"));
    hook->AfterRequest(Context(), request, nullptr, std::nullopt);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
    std::ifstream in(captured);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "");
    EXPECT_EQ(request.Url, "https://h/x?token=1");
    EXPECT_EQ(request.Body, R"({"adminPass":"p")");
    EXPECT_EQ(response.Body, "{\"a\":");
    EXPECT_EQ(response.StatusCode, 400);
  }
}

}  // namespace
}  // namespace qelvo::core
