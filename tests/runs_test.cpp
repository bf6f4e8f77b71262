// A run of many calls end to end: the real qelvo-cli against a scripted
// server of the test's own on loopback, which counts the connections it
// accepts and answers each request in turn. Every page and every attempt of
// one run share one kept-alive connection; a failing page fails the whole;
// retries happen only when asked for; --wait-timeout cuts a call in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sandbox/gateway/certs.h"
#include "tests/e2e_harness.h"
#include "tests/fault_server.h"

namespace qelvo::e2e {
namespace {

using nlohmann::json;

// Builds a full HTTP/1.1 response whose Content-Length is the body's byte count. The client can
// then find the end of the answer without the server closing the connection, so the connection
// stays open for the next request.
std::string Answer(const std::string& statusLine, const std::string& body) {
  return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Page `page` of a list of `pages` pages of one item each.
std::string Page(int page, int pages) {
  // Each page holds exactly one item, whose vpcID ends in the page number, so every page differs
  // from the others; for example, Page(3, 20) holds vpc-3.
  json items = json::array({{{"vpcID", "vpc-" + std::to_string(page)}}});
  // totalCount equals the page count because each page has one item, and totalPage is what tells
  // --all-pages how many pages to fetch.
  json body = {{"statusCode", 800},
               {"returnObj", {{"totalPage", pages}, {"totalCount", pages}, {"results", items}}}};
  return Answer("200 OK", body.dump());
}

// A 503 answer that a script can put in place of a page or of a first attempt; the CLI's error
// messages echo its body back.
const std::string kBusy = Answer("503 Service Unavailable", R"({"code":"Busy"})");
// pageSize 1 matches the one-item pages that Page builds, so each request gets one scripted
// answer.
const std::vector<std::string> kListVpcs = {"qnet", "DescribeVpcs", "--regionID", "r1", "--pageSize", "1"};

// Certificates are shared by the whole suite, while each test object gets a fresh empty HOME, so
// no CLI config written by one test reaches another.
class RunsTest : public ::testing::Test {
 protected:
  // Runs once per suite. It makes a CA and a server certificate for both names; the scripted
  // server serves the certificate and key, and the CLI trusts only caFile_ through
  // QELVO_CA_BUNDLE.
  static void SetUpTestSuite() {
    certDir_ = new TempDir();
    auto files = sandbox::EnsureCertificates(certDir_->path(), {"qnetwork-global.localhost", "localhost"});
    ASSERT_TRUE(files.ok()) << files.error().message();
    tls_ = {files->server_cert.string(), files->server_key.string()};
    caFile_ = files->ca_cert.string();
  }
  // Frees the directory object made in SetUpTestSuite and resets the pointer to null.
  static void TearDownTestSuite() {
    delete certDir_;
    certDir_ = nullptr;
  }

  // Runs the CLI with an environment built from scratch, so only these variables reach the child.
  // The API domain points at the scripted server's loopback port, and the credentials are fixed
  // test values.
  ProcessResult Run(const FaultServer& server, std::vector<std::string> args, const Env& more = {}) const {
    Env env{{"HOME", home_.path().string()},
            {"QELVO_API_DOMAIN", "localhost:" + std::to_string(server.port())},
            {"QELVO_CA_BUNDLE", caFile_},
            {"QELVO_AK", "AKRUN"},
            {"QELVO_SK", "sk-run"}};
    // Passes PATH and the sanitizer options on only when the test process has them, so sanitizer
    // builds keep their settings in the child.
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
    // Entries of `more` are applied last, so they override any default above with the same name;
    // they also add settings such as QELVO_RETRIES or QELVO_MAX_ANSWER_BYTES.
    for (const auto& [name, value] : more) env[name] = value;
    return RunProcess(CliProgram(), args, env);
  }

  // args is taken by value and returned, so base lists such as kListVpcs stay unchanged.
  static std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // These three statics are set once in SetUpTestSuite and read by every test.
  static TempDir* certDir_;
  static TlsFiles tls_;
  static std::string caFile_;
  TempDir home_;
};

TempDir* RunsTest::certDir_ = nullptr;
TlsFiles RunsTest::tls_;
std::string RunsTest::caFile_;

// Twenty scripted answers, one per page. The query counts the results merged across pages, so an
// output of "20" shows every page was fetched and merged. connections() == 1 shows all twenty
// requests went over one kept-alive connection.
TEST_F(RunsTest, EveryPageOfARunSharesOneConnection) {
  FaultScript script;
  for (int page = 1; page <= 20; ++page) script.answers.push_back(Page(page, 20));
  FaultServer server(tls_, script);
  ProcessResult r = Run(server, With(kListVpcs, {"--all-pages", "--cli-query", "length(returnObj.results)"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "20\n");
  EXPECT_EQ(server.requests().size(), 20u);
  EXPECT_EQ(server.connections(), 1) << "one TLS handshake for twenty pages";
}

TEST_F(RunsTest, APageFailingMidWayFailsTheWholeAndPrintsNothing) {
  // Page 3 of 5 is the 503, and the script has nothing after it.
  FaultServer server(tls_, FaultScript{{Page(1, 5), Page(2, 5), kBusy}});
  ProcessResult r = Run(server, With(kListVpcs, {"--all-pages"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // rfind(text, 0) == 0 checks that stderr starts with this text, which names the failing page and
  // echoes the status and body.
  EXPECT_EQ(r.err.rfind("错误: 第 3 页: API 请求失败: status(503) body: {\"code\":\"Busy\"}", 0), 0u) << r.err;
  // Exactly one newline means the error is the only line on stderr.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(server.requests().size(), 3u) << "pages 1 and 2 were answered, page 3 failed, none after";
}

// A server serving its pages in a cycle is stopped at the first page seen
// before, however far back: nothing printed.
TEST_F(RunsTest, PagesServedInACycleStopTheRun) {
  // The third answer repeats page 1, so the run stops after request 3 instead of reading all five.
  FaultServer server(tls_, FaultScript{{Page(1, 5), Page(2, 5), Page(1, 5), Page(2, 5), Page(1, 5)}});
  ProcessResult r = Run(server, With(kListVpcs, {"--all-pages"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "错误: 第 3 页与第 1 页相同：服务端没有按 pageNo 翻页，已停止\n");
  EXPECT_EQ(server.requests().size(), 3u);
}

// The pages of one run count against the answer limit together.
TEST_F(RunsTest, PagesTogetherStayWithinTheAnswerLimit) {
  // The byte size of one page's JSON body: the full response length minus the offset of the blank
  // line and its 4 bytes. Pages 1 to 5 of 5 have equal bodies in length, since their numbers are
  // one digit each.
  const size_t body = Page(1, 5).size() - Page(1, 5).find("\r\n\r\n") - 4;
  // With a limit of exactly five bodies, all five pages pass, so reaching the limit is allowed.
  // With 2*body-1, one byte short of two pages, page 2 pushes the total over; the run stops after
  // 2 requests and prints nothing.
  struct Case {
    size_t limit;
    int exitCode;
    std::string err;
    size_t requests;
  } cases[] = {
      {5 * body, 0, "", 5},
      {2 * body - 1, 1,
       "错误: 第 2 页: the pages together are larger than " + std::to_string(2 * body - 1) +
           " bytes, the limit that QELVO_MAX_ANSWER_BYTES sets\n",
       2},
  };
  for (const Case& c : cases) {
    // Labels any failure inside the loop with the limit of its case.
    SCOPED_TRACE(c.limit);
    FaultScript script;
    for (int page = 1; page <= 5; ++page) script.answers.push_back(Page(page, 5));
    // A new server for each case, so its request count starts at zero.
    FaultServer server(tls_, script);
    ProcessResult r = Run(server, With(kListVpcs, {"--all-pages", "--cli-query", "length(returnObj.results)"}),
                          {{"QELVO_MAX_ANSWER_BYTES", std::to_string(c.limit)}});
    EXPECT_EQ(r.exit_code, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.exitCode == 0 ? "5\n" : "");
    EXPECT_EQ(server.requests().size(), c.requests);
  }
}

TEST_F(RunsTest, RetriesOnlyWhenAskedForEachAttemptLogged) {
  // A single-object answer; the query below picks its vpcID.
  const std::string ok = Answer("200 OK", R"({"statusCode":800,"returnObj":{"vpcID":"vpc-1"}})");
  // --log with the json format writes one JSON event per line to stderr, which the first block
  // parses.
  const std::vector<std::string> show = {"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", "vpc-1",
                                         "--log", "--log-format", "json", "--cli-query", "returnObj.vpcID"};
  {
    // Two 503s and then success. QELVO_RETRIES=2 allows three attempts, so the third succeeds.
    FaultServer server(tls_, FaultScript{{kBusy, kBusy, ok}});
    ProcessResult r = Run(server, show, {{"QELVO_RETRIES", "2"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "\"vpc-1\"\n");
    EXPECT_EQ(server.requests().size(), 3u);
    std::vector<std::string> statuses;
    // Every stderr line must parse as JSON. Only http_request events are kept, giving one status
    // per attempt, compared as strings.
    for (const auto& line : SplitLines(r.err)) {
      json event = json::parse(line);
      if (event["event"] == "http_request") statuses.push_back(event["status_code"]);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"503", "503", "200"})) << r.err;
  }
  {
    // Without QELVO_RETRIES, the first 503 ends the run and ok is never requested.
    FaultServer server(tls_, FaultScript{{kBusy, ok}});
    ProcessResult r = Run(server, show);
    EXPECT_EQ(r.exit_code, 1) << "one attempt unless asked for more";
    EXPECT_EQ(server.requests().size(), 1u);
  }
  {
    FaultServer server(tls_, FaultScript{{kBusy, ok}});
    // DeleteVpc changes state and carries no clientToken, so it gets one attempt even with retries
    // set.
    ProcessResult r = Run(server, {"qnet", "DeleteVpc", "--regionID", "r1", "--vpcID", "vpc-1"},
                          {{"QELVO_RETRIES", "2"}});
    EXPECT_EQ(r.exit_code, 1) << "a change without a clientToken is never sent twice";
    EXPECT_EQ(r.err.rfind("错误: API 请求失败: status(503)", 0), 0u) << r.err;
    EXPECT_EQ(server.requests().size(), 1u);
  }
  {
    FaultServer server(tls_, FaultScript{{kBusy, ok}});
    // The clientToken makes this create repeatable; the other fields fill its parameters.
    json body = {{"clientToken", "t-1"}, {"regionID", "r1"},       {"name", "n"},    {"cidr", "10.0.0.0/24"},
                 {"vpcID", "v"},         {"subnetID", "s1"},       {"ipAddress", "10.0.0.9"},
                 {"bandwidth", 5},       {"priority", 1},          {"ports", {80}}};
    ProcessResult r = Run(server, {"qnet", "CreateVpc", "--body", body.dump()}, {{"QELVO_RETRIES", "2"}});
    EXPECT_EQ(r.exit_code, 0) << "a create with a clientToken may be sent again: " << r.err;
    ASSERT_EQ(server.requests().size(), 2u);
    // The two recorded requests are compared whole, so the retry must be byte for byte the same,
    // signature included.
    EXPECT_EQ(server.requests()[0], server.requests()[1]) << "the same signed request both times";
  }
  {
    FaultServer server(tls_, FaultScript{{ok}});
    // A 400-digit retry count fits no built-in integer type. The CLI must reject it before sending
    // anything, and its error line quotes the value, checked here by its first digits.
    ProcessResult r = Run(server, show, {{"QELVO_RETRIES", std::string(400, '9')}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("\n错误: 重试次数（QELVO_RETRIES 或配置项 retries）\"999"), std::string::npos) << r.err;
    EXPECT_EQ(server.requests().size(), 0u);
  }
}

// The first answer reports "creating". The second promises 100 bytes but sends one, and kHold
// keeps the connection open after it, so the second poll hangs mid-answer.
TEST_F(RunsTest, TheWaitTimeoutCutsACallTheServerHolds) {
  const std::string creating = Answer("200 OK", R"({"returnObj":{"status":"creating"}})");
  FaultServer server(tls_, FaultScript{{creating, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{"},
                                       AfterLast::kHold});
  // Wall time is measured to show that the 2 s wait timeout, not the per-call limit, ended the
  // hung call.
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = Run(server, {"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", "vpc-1",
                                 "--wait-until", "returnObj.status == 'running'", "--wait-interval", "100ms",
                                 "--wait-timeout", "2s"});
  auto took = std::chrono::steady_clock::now() - start;
  // 4 is the exit code expected for a wait that timed out, and the message counts both calls.
  EXPECT_EQ(r.exit_code, 4) << r.err;
  EXPECT_EQ(r.err, "错误: 等待超时: 2s 内调用 2 次，--wait-until 条件仍未满足\n");
  EXPECT_EQ(r.out, "");
  // The held call would otherwise end at the client's own limit of 30 s.
  EXPECT_LT(took, std::chrono::seconds(20));
}

}  // namespace
}  // namespace qelvo::e2e
