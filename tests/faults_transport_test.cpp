// The fault matrix of the transport and of the query check: the real
// qelvo-cli against a server of the test's own on loopback that redirects
// elsewhere, cuts its answers, never ends them, never speaks TLS, or answers
// well while the expression is wrong. Each row says what the user must see
// (the error stream, the exit code, nothing on standard output) and where
// requests may and may not have gone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sandbox/gateway/certs.h"
#include "tests/e2e_harness.h"
#include "tests/fault_server.h"

namespace qelvo::e2e {
namespace {

constexpr char kApiFailed[] = "错误: API 请求失败: ";
const std::vector<std::string> kVaultArgs{"qbackup", "DescribeBackupVaultAttribute", "--regionID", "r1",
                                          "--vaultID", "v1"};
constexpr char kVaultPath[] = "/v4/backup/vaults/show?regionID=r1&vaultID=v1";
constexpr char kAnswerJson[] = R"({"returnObj":{"id":"i-1","size":1}})";
constexpr char kAnswerPrinted[] = "{\n  \"returnObj\": {\n    \"id\": \"i-1\",\n    \"size\": 1\n  }\n}\n";

std::string Answer(const std::string& statusLine, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string Replaced(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  }
  return text;
}

struct Row {
  std::string name;
  FaultScript script;  // "{trap}" stands for the trap's port, "{self}" for the server's own
  std::vector<std::string> flags;
  Env env;
  // The whole error stream, "{url}" standing for the called URL; with
  // errPrefixOnly only its beginning.
  std::string err;
  int exitCode = 1;
  std::string out;
  size_t requests = 0;  // that the fault server read
  bool errPrefixOnly = false;
  bool silent = false;  // the server accepts TCP and never speaks TLS
};

class FaultMatrix : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certDir_ = new TempDir();
    auto files = sandbox::EnsureCertificates(certDir_->path(), {"qbackup-global.localhost", "localhost"});
    ASSERT_TRUE(files.ok()) << files.error().message();
    tls_ = {files->server_cert.string(), files->server_key.string()};
    caFile_ = files->ca_cert.string();
  }
  static void TearDownTestSuite() {
    delete certDir_;
    certDir_ = nullptr;
  }

  // Runs every row against a fresh fault server, with a silent listener as
  // the trap that redirects must never reach.
  void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      FaultServer trap;
      auto server = row.silent ? std::make_unique<FaultServer>()
                               : std::make_unique<FaultServer>(tls_, Fill(row.script, trap.port()));
      std::map<std::string, std::string> values = {
          {"{url}", "https://qbackup-global.localhost:" + std::to_string(server->port()) + kVaultPath},
          {"{self}", std::to_string(server->port())},
          {"{trap}", std::to_string(trap.port())}};
      ProcessResult r = Call(server->port(), row);
      std::string err = Replaced(row.err, values);
      if (row.errPrefixOnly) {
        EXPECT_EQ(r.err.rfind(err, 0), 0u) << r.err;
      } else {
        EXPECT_EQ(r.err, err);
      }
      EXPECT_EQ(r.exit_code, row.exitCode);
      EXPECT_EQ(r.out, row.out);
      EXPECT_EQ(server->requests().size(), row.requests);
      if (row.silent) {
        EXPECT_EQ(server->connections(), 1) << "the call never reached the server";
      } else if (row.requests == 0) {
        EXPECT_EQ(server->connections(), 0) << "refused, yet connected";
      }
      EXPECT_EQ(trap.connections(), 0) << "a request went where it must not";
    }
  }

 protected:
  // One call against a fresh fault server serving script.
  ProcessResult CallServing(const FaultScript& script, const Env& env,
                            const std::vector<std::string>& flags = {}) const {
    FaultServer server(tls_, script);
    Row row;
    row.env = env;
    row.flags = flags;
    return Call(server.port(), row);
  }

 private:
  static FaultScript Fill(FaultScript script, int trap) {
    for (std::string& answer : script.answers) answer = Replaced(answer, {{"{trap}", std::to_string(trap)}});
    return script;
  }

  ProcessResult Call(int port, const Row& row) const {
    Env env{{"HOME", home_.path().string()},
            {"QELVO_API_DOMAIN", "localhost:" + std::to_string(port)},
            {"QELVO_CA_BUNDLE", caFile_},
            {"QELVO_AK", "AKFAULT"},
            {"QELVO_SK", "sk-fault"}};
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
    for (const auto& [name, value] : row.env) env[name] = value;
    std::vector<std::string> args = kVaultArgs;
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    return RunProcess(CliProgram(), args, env);
  }

  static TempDir* certDir_;
  static TlsFiles tls_;
  static std::string caFile_;
  TempDir home_;
};

TempDir* FaultMatrix::certDir_ = nullptr;
TlsFiles FaultMatrix::tls_;
std::string FaultMatrix::caFile_;

class TransportFaultTest : public FaultMatrix {};
class SlowTransportFaultTest : public FaultMatrix {};
class QueryBeforeSendingTest : public FaultMatrix {};

const std::string kRedirectRefused =
    "\" refused: only redirects to the same https host and port are followed\n";

FaultScript RedirectTo(const std::string& location) {
  return {{Answer("307 Temporary Redirect", "Location: " + location + "\r\n", "")}};
}

TEST_F(TransportFaultTest, RedirectsOnlyWithinTheOrigin) {
  RunRows({
      {"to another host in clear", RedirectTo("http://127.0.0.1:{trap}/steal"), {}, {},
       std::string(kApiFailed) + "Get \"{url}\": redirect to \"http://127.0.0.1:{trap}/steal" + kRedirectRefused,
       1, "", 1},
      {"to another port of the host", RedirectTo("https://qbackup-global.localhost:{trap}/steal"), {}, {},
       std::string(kApiFailed) + "Get \"{url}\": redirect to \"https://qbackup-global.localhost:{trap}/steal" +
           kRedirectRefused,
       1, "", 1},
      {"to another host name of the same server", RedirectTo("https://localhost:{self}/x"), {}, {},
       std::string(kApiFailed) + "Get \"{url}\": redirect to \"https://localhost:{self}/x" + kRedirectRefused, 1,
       "", 1},
      {"to the same scheme, host and port", {{RedirectTo("/v4/elsewhere").answers[0],
                                              Answer("200 OK", "Content-Type: application/json\r\n", kAnswerJson)}},
       {}, {}, "", 0, kAnswerPrinted, 2},
  });
}

TEST_F(TransportFaultTest, CutAnswersAreFailedTransfers) {
  const std::string json = "Content-Type: application/json\r\n";
  RunRows({
      {"body shorter than its Content-Length",
       {{"HTTP/1.1 200 OK\r\n" + json + "Content-Length: 100\r\n\r\n{\"k\":\"v\"}"}}, {}, {},
       std::string(kApiFailed) + "Get \"{url}\": transfer closed with 91 bytes remaining to read\n", 1, "", 1},
      {"chunked body cut inside a chunk",
       {{"HTTP/1.1 200 OK\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n20\r\n{\"k\":\"v\"}"}}, {}, {},
       std::string(kApiFailed) + "Get \"{url}\": transfer closed with outstanding read data remaining\n", 1, "",
       1},
  });
}

TEST_F(TransportFaultTest, AnswersPastTheSizeLimit) {
  const std::string tooLarge = " bytes, the limit that QELVO_MAX_ANSWER_BYTES sets\n";
  RunRows({
      {"Content-Length past the default limit",
       {{"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n{"}}, {}, {},
       std::string(kApiFailed) + "Get \"{url}\": the answer is larger than 1073741824" + tooLarge, 1, "", 1},
      {"endless chunked body past a lowered limit",
       {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"}, AfterLast::kStreamChunks},
       {}, {{"QELVO_MAX_ANSWER_BYTES", "1048576"}},
       std::string(kApiFailed) + "Get \"{url}\": the answer is larger than 1048576" + tooLarge, 1, "", 1},
      {"a limit that is not a number of bytes", {{Answer("200 OK", "", kAnswerJson)}}, {},
       {{"QELVO_MAX_ANSWER_BYTES", "1GiB"}},
       std::string(kApiFailed) +
           "Get \"{url}\": QELVO_MAX_ANSWER_BYTES=\"1GiB\" is not a positive whole number of bytes\n",
       1, "", 0},
      {"a header line past libcurl's limit",
       {{Answer("200 OK", "X-Padding: " + std::string(200000, 'a') + "\r\n", kAnswerJson)}}, {}, {},
       std::string(kApiFailed) + "Get \"{url}\": a response header is longer than libcurl's limit of 102400 bytes\n",
       1, "", 1},
  });
}

// The client's connect and read limits, shortened for the test: the
// handshake's to 0.1 s, the whole exchange's to 3 s (a legitimate handshake
// must fit before it on a loaded machine). The message shows which limit
// ended the call.
std::vector<Row> SlowServerRows(const std::string& divisorForHandshake, const std::string& divisorForReading) {
  return {
      {"server that never speaks TLS", {}, {}, {{"QELVO_TEST_LIMIT_DIVISOR", divisorForHandshake}},
       std::string(kApiFailed) + "Get \"{url}\": net/http: TLS handshake timeout\n", 1, "", 0, false,
       /*silent=*/true},
      {"body that stops coming",
       {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"k\":"}, AfterLast::kHold}, {},
       {{"QELVO_TEST_LIMIT_DIVISOR", divisorForReading}},
       std::string(kApiFailed) + "Get \"{url}\": Operation timed out after ", 1, "", 1, /*errPrefixOnly=*/true},
  };
}

TEST_F(SlowTransportFaultTest, LimitsWhileConnectingAndReading) { RunRows(SlowServerRows("100", "10")); }

// The same against the real limits (10 s for the handshake, 30 s for the
// whole exchange): 40 s of waiting, once, in the optimised tree only.
TEST_F(SlowTransportFaultTest, RealLimitsWhileConnectingAndReading) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the shortened limits cover this tree";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the shortened limits cover this tree";
#endif
#endif
  RunRows(SlowServerRows("1", "1"));
}

// The client's peak memory, as the kernel measured it for the child (its
// largest resident set), above the floor of the same call answered with a
// few bytes: code, libraries and TLS.
class MemoryFaultTest : public FaultMatrix {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the client's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's own memory hides the client's";
#endif
#endif
  }

  size_t Grown(const ProcessResult& r) {
    if (floor_ == 0) floor_ = CallServing({{Answer("200 OK", "", kAnswerJson)}}, {}).peak_rss_bytes;
    return r.peak_rss_bytes > floor_ ? r.peak_rss_bytes - floor_ : 0;
  }

  static constexpr size_t kMiB = size_t{1} << 20;
  size_t floor_ = 0;
};

// A limit that is not a power of two: the step past it used to take twice
// the room, and copy what was there.
TEST_F(MemoryFaultTest, EndlessAnswerStaysWithinTheLimit) {
  const size_t limit = 40 * kMiB;
  ProcessResult r = CallServing({{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"}, AfterLast::kStreamChunks},
                                {{"QELVO_MAX_ANSWER_BYTES", std::to_string(limit)}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("the answer is larger than " + std::to_string(limit)), std::string::npos) << r.err;
  EXPECT_LE(Grown(r), limit + 8 * kMiB) << r.peak_rss_bytes;
}

// The failed answer is held by the response and by the error's text, which
// every layer shares; the command words it once more ("API 请求失败: …"),
// and the message is written out from that. Copied at every layer, it was
// seven.
constexpr size_t kFailedAnswerCopies = 3;

TEST_F(MemoryFaultTest, FailedAnswerIsNotCopiedOnItsWayToTheError) {
  const size_t size = 48 * kMiB;
  std::string body = "{\"message\":\"" + std::string(size, 'x') + "\"}";
  ProcessResult r = CallServing({{Answer("400 Bad Request", "", body)}}, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, std::string(kApiFailed) + "status(400) body: " + body + "\n");
  EXPECT_LE(Grown(r), kFailedAnswerCopies * size + 8 * kMiB) << r.peak_rss_bytes;
}

// Logging an answer writes it into the log line from the document the log
// reads in place: the line, escaped, is the one more copy. Through a Value
// tree it was about twenty. A spawned child's peak counts the test's own
// at the spawn, so the test keeps its own small (one copy of the answer,
// besides the server's, and a short output) and reads the logs after.
TEST_F(MemoryFaultTest, LoggingALargeAnswerCostsOneMoreCopy) {
  FaultScript script;
  size_t size = 0;
  {
    std::string body = "{\"returnObj\":{\"results\":[";
    for (int i = 0; body.size() < 24 * kMiB; ++i) {
      if (i > 0) body += ',';
      body += "{\"vpcID\":\"vpc-" + std::to_string(i) + "\",\"name\":\"网络 " + std::to_string(i) +
              "\",\"adminPass\":\"secret\",\"size\":" + std::to_string(i) + "}";
    }
    body += "]}}";
    size = body.size();
    script.answers.push_back(Answer("200 OK", "Content-Type: application/json\r\n", body));
  }
  const std::vector<std::string> count = {"--cli-query", "length(returnObj.results)"};
  ProcessResult plain = CallServing(script, {}, count);
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  TempDir logs;
  std::vector<std::string> logFiles;
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    logFiles.push_back((logs.path() / (std::string(format) + ".log")).string());
    std::vector<std::string> flags = count;
    flags.insert(flags.end(), {"--log", "--log-file", logFiles.back(), "--log-format", format});
    ProcessResult logged = CallServing(script, {}, flags);
    ASSERT_EQ(logged.exit_code, 0) << logged.err;
    EXPECT_EQ(logged.out, plain.out);
    EXPECT_LE(logged.peak_rss_bytes, plain.peak_rss_bytes + size * 3 / 2 + 8 * kMiB)
        << logged.peak_rss_bytes << " against " << plain.peak_rss_bytes;
  }
  for (const std::string& file : logFiles) {
    std::ifstream in(file);
    std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(lines.size(), size) << file << ": the answer is in the log";
    EXPECT_EQ(lines.find("secret"), std::string::npos) << file << ": secrets masked";
  }
}

TEST_F(QueryBeforeSendingTest, ExpressionsThatCannotCompileStopBeforeSending) {
  const FaultScript good{{Answer("200 OK", "Content-Type: application/json\r\n", kAnswerJson)}};
  const std::string prefix = "错误: JMESPath 表达式错误: ";
  RunRows({
      {"syntax error", good, {"--cli-query", "returnObj.[id"}, {}, prefix + "syntax error at column", 1, "", 0,
       true},
      {"unknown function", good, {"--cli-query", "lenght(returnObj)"}, {},
       prefix + "unknown-function error at column 1: unknown function lenght()\n", 1, "", 0},
      {"wrong number of arguments", good, {"--cli-query", "length(returnObj, `1`)"}, {},
       prefix + "invalid-arity error at column 1: length() takes 1 argument, got 2\n", 1, "", 0},
      {"wrong argument type needs the answer", good, {"--cli-query", "abs(returnObj.id)"}, {},
       prefix + "invalid-type error", 1, "", 1, true},
      {"valid expression", good, {"--cli-query", "returnObj.size"}, {}, "", 0, "1\n", 1},
  });
}

}  // namespace
}  // namespace qelvo::e2e
