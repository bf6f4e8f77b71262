// The real qelvo-cli against a real qelvo-sandbox on loopback: every test
// runs the program as a user would, with HOME in a scratch directory and
// nothing from the caller's environment, and checks what the user sees
// (standard output, the error stream, the exit code), the settings and log
// files it writes, and what reached the gateway.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// Every error the program prints begins with kError; failed HTTP calls add the rest of kApiFailed.
constexpr char kError[] = "错误: ";
constexpr char kApiFailed[] = "错误: API 请求失败: ";

// --- Catalogue facts the tests rely on ---------------------------------------

struct Action {
  std::string product, name, method, path;
};
// GET, two required query parameters, a JSON object as response example.
const Action kVaultShow{"qbackup", "DescribeBackupVaultAttribute", "GET", "/v4/backup/vaults/show"};
// The baseline invocation most tests reuse; its answer is compared with kVaultShow's response
// example.
const std::vector<std::string> kVaultArgs{"qbackup", "DescribeBackupVaultAttribute", "--regionID",
                                          "r1", "--vaultID", "v1"};
// GET whose parameters are all body parameters (regionID required).
const Action kTaskList{"qbackup", "DescribeBackupTasks", "GET", "/v4/backup/task/list"};
// POST with a query parameter (regionID) and a body parameter (configID), both required.
const Action kScalingModify{"qscale", "ModifyScalingConfigAttribute", "POST",
                            "/v4/scaling/modify-scaling-config-attribute"};
// POST on the service "qnetwork", complex body parameters, tags required.
const Action kSecurityGroupCreate{"qnet", "CreateSecurityGroup", "POST", "/v4/security-group/create"};
// A qcompute action served by the service "qdhost".
const Action kDedicatedHostShow{"qcompute", "DescribeDedicatedHostAttribute", "GET",
                                "/v4/compute/dedicated-host/show"};
// GET with an Integer and a String query parameter besides regionID.
const Action kDiskList{"qblock", "DescribeDisks", "GET", "/v4/volume/list"};

fs::path DocumentPath(const Action& a) {
  std::string name = a.path.substr(1);
  for (char& c : name) c = c == '/' ? '#' : c;
  return SourceDir() / "api" / a.product / (a.method + "#" + name + ".json");
}

// json::parse throws on a missing or malformed document; a document without resExample yields
// null.
json ResponseExample(const Action& a) { return json::parse(ReadFile(DocumentPath(a)))["resExample"]; }

// How the program prints a decoded answer as JSON: two-space indentation,
// keys in byte order (json keeps its keys sorted).
std::string Indented(const json& value) { return value.dump(2) + "\n"; }

// --- Log lines -----------------------------------------------------------------

struct TextLine {
  std::string time, level, message;
  std::vector<std::pair<std::string, std::string>> fields;  // as written, unquoted
  // "<absent>" marks a missing field, so a failing comparison shows it apart from an empty value.
  std::string Field(const std::string& name) const {
    for (const auto& [n, v] : fields) {
      if (n == name) return v;
    }
    return "<absent>";
  }
  // Names come back in the order they were written, so tests check order as well as presence.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.first);
    return names;
  }
};

// "TIME [LEVEL]  qelvo-cli: MESSAGE: name=value ..." where a value is plain
// or double-quoted with backslash escapes.
std::optional<TextLine> ParseTextLine(const std::string& line) {
  // The head matches a millisecond timestamp with a numeric offset, the bracketed level, two
  // blanks, and the message up to its first colon. Static, so it is compiled once.
  static const std::regex head(
      R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{4}) \[([A-Z]+)\]  qelvo-cli: ([^:]+)(: )?)");
  std::smatch m;
  if (!std::regex_search(line, m, head)) return std::nullopt;
  TextLine t{m[1], m[2], m[3], {}};
  // Field parsing starts right after the whole head match, including the optional ": ".
  size_t i = m.length(0);
  while (i < line.size()) {
    size_t eq = line.find('=', i);
    // Leftover text without '=' makes the whole line unparsable.
    if (eq == std::string::npos) return std::nullopt;
    std::string name = line.substr(i, eq - i), value;
    i = eq + 1;
    if (i < line.size() && line[i] == '"') {
      // A backslash copies the next character literally, so "a\"b" gives a"b; the loop ends at the
      // first unescaped quote.
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
      }
      ++i;  // the closing quote
    } else {
      size_t end = line.find(' ', i);
      value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    t.fields.emplace_back(name, value);
    // Skips the single blank that separates one field from the next.
    if (i < line.size() && line[i] == ' ') ++i;
  }
  return t;
}

// Member order aside.
json Unordered(const ordered_json& value) { return json::parse(value.dump()); }

// ordered_json keeps members in the order they were parsed, so this returns the keys as the log
// line wrote them.
std::vector<std::string> KeysOf(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, _] : object.items()) keys.push_back(k);
  return keys;
}

// Lowercase version-4 form: the third group starts with 4 and the fourth with 8, 9, a or b.
const std::regex kUuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

mode_t ModeOf(const fs::path& p) {
  struct stat st{};
  // Only the permission bits are kept; a path that cannot be stat'ed gives 0, which never equals
  // 0600.
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A loopback port that nothing listens on (bound, then released).
int ClosedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Binding port 0 makes the kernel choose a free port; getsockname reads it back before the
  // socket is closed.
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// --- The fixture -------------------------------------------------------------------

// One sandbox per test suite, with its demo key pair; one scratch HOME per test.
class E2eTest : public ::testing::Test {
 protected:
  // Subclasses that need other keys or faults hide this with their own SetUpTestSuite.
  static void SetUpTestSuite() { StartSandbox({}); }
  // pairs ("AK:SK") are the key pairs the sandbox accepts, the first one
  // being Ak() and Sk(); none means its demo pair. faults ("AK=VALUE") go
  // to its --fault.
  static void StartSandbox(const std::vector<std::string>& pairs,
                           const std::vector<std::string>& faults = {}) {
    std::string error;
    // Ownership moves to the static pointer, which TearDownTestSuite deletes. A failed ASSERT only
    // leaves this function, so SetUp then fails each test.
    sandbox_ = Sandbox::Start(SandboxProgram(), pairs, faults, error).release();
    ASSERT_NE(sandbox_, nullptr) << error;
    const std::string pair = pairs.empty() ? "" : pairs.front();
    size_t colon = pair.find(':');
    // With no pairs the keys come from the sandbox's QELVO_AK and QELVO_SK exports; otherwise the
    // first pair is split at its first colon, e.g. "AKHEALTHY:sk-healthy" gives AKHEALTHY and
    // sk-healthy.
    ak_ = pair.empty() ? sandbox_->exports().at("QELVO_AK") : pair.substr(0, colon);
    sk_ = pair.empty() ? sandbox_->exports().at("QELVO_SK") : pair.substr(colon + 1);
  }
  static void TearDownTestSuite() {
    delete sandbox_;
    sandbox_ = nullptr;
  }
  // Fails each test cleanly when the suite's sandbox never started.
  void SetUp() override { ASSERT_NE(sandbox_, nullptr) << "the sandbox did not start"; }

  fs::path Home() const { return home_.path(); }
  static const std::string& Ak() { return ak_; }
  static const std::string& Sk() { return sk_; }
  static std::string Endpoint(const std::string& service) {
    return "https://" + service + "-global.localhost:" + std::to_string(sandbox_->port());
  }

  // What every run gets: where the gateway is and which CA to trust.
  Env BaseEnv() const {
    // HOME points into the test's own scratch directory, so no settings file from the caller is
    // read; no keys are set here.
    Env env{{"HOME", Home().string()},
            {"QELVO_API_DOMAIN", sandbox_->exports().at("QELVO_API_DOMAIN")},
            {"QELVO_CA_BUNDLE", sandbox_->exports().at("QELVO_CA_BUNDLE")}};
    // Sanitizer options are passed on so instrumented builds keep their settings inside the child.
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
    return env;
  }
  Env KeyEnv() const {
    Env env = BaseEnv();
    env["QELVO_AK"] = Ak();
    env["QELVO_SK"] = Sk();
    return env;
  }

  ProcessResult Cli(const std::vector<std::string>& args, const Env& env,
                    const std::string& input = "") const {
    return RunProcess(CliProgram(), args, env, input);
  }
  // The usual run: keys taken from the environment.
  ProcessResult Call(const std::vector<std::string>& args) const { return Cli(args, KeyEnv()); }

  // Runs with JSON log lines written to a file and returns them decoded.
  std::vector<ordered_json> LoggedCall(std::vector<std::string> args, ProcessResult& result,
                                       Env env = {}) const {
    fs::path log = Home() / "e2e.log";
    // Removing the file first means the lines returned come only from this run.
    fs::remove(log);
    args.insert(args.end(), {"--log", "--log-file", log.string(), "--log-format", "json"});
    // An empty env means KeyEnv, so a caller wanting no keys must pass BaseEnv instead.
    result = Cli(args, env.empty() ? KeyEnv() : env);
    std::vector<ordered_json> lines;
    for (const auto& line : SplitLines(ReadFile(log))) {
      // A line that is not JSON becomes a discarded value instead of throwing, so the checks on
      // its members fail.
      lines.push_back(ordered_json::parse(line, nullptr, /*allow_exceptions=*/false));
    }
    return lines;
  }

  // A refused key (401, 403) is followed by the line naming where the key
  // came from; the error line is what comes before it.
  static std::string ErrorBeforeKeyOrigin(const std::string& err, const std::string& source) {
    const std::string line = "[INFO] access_key 来自 " + source + "\n";
    EXPECT_TRUE(err.ends_with(line)) << err;
    // For "错误: X\n[INFO] access_key 来自 env QELVO_AK\n" this returns "错误: X\n"; if that last line
    // is missing, the EXPECT fails and err is returned whole.
    return err.ends_with(line) ? err.substr(0, err.size() - line.size()) : err;
  }

  // The gateway's error document after "status(N) body: ", or null.
  static json GatewayDocument(const std::string& err, int status) {
    std::string prefix = std::string(kApiFailed) + "status(" + std::to_string(status) + ") body: ";
    if (err.rfind(prefix, 0) != 0) return nullptr;
    // Text that does not start with the prefix gives null, and a body that is not JSON gives a
    // discarded value; callers check is_object.
    return json::parse(err.substr(prefix.size()), nullptr, /*allow_exceptions=*/false);
  }

  // Shared by every test of a suite; home_ is fresh for each test.
  static Sandbox* sandbox_;
  static std::string ak_, sk_;
  TempDir home_;
};

Sandbox* E2eTest::sandbox_ = nullptr;
std::string E2eTest::ak_, E2eTest::sk_;

// --- Credentials ---------------------------------------------------------------------

class CredentialsTest : public E2eTest {};

TEST_F(CredentialsTest, MissingAccessKeyStopsBeforeAnyRequest) {
  // The gateway logs each request it receives, so an unchanged log proves nothing was sent.
  std::string gateway_log = sandbox_->RequestLog();
  ProcessResult r;
  // BaseEnv carries no keys and HOME has no settings file, so no key source exists.
  auto lines = LoggedCall(kVaultArgs, r, BaseEnv());
  const std::string message =
      "access_key 未配置，请通过命令行参数(--access-key)、配置文件或环境变量 QELVO_AK 设置";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, kError + message + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(sandbox_->RequestLog(), gateway_log) << "a request reached the gateway";
  // Only the command event, carrying the error.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "cli_command");
  EXPECT_EQ(lines[0]["level"], "ERROR");
  EXPECT_EQ(lines[0]["status"], "error");
  EXPECT_EQ(lines[0]["error"], message);
}

TEST_F(CredentialsTest, MissingSecretKeyIsNamed) {
  Env env = BaseEnv();
  env["QELVO_AK"] = Ak();
  ProcessResult r = Cli(kVaultArgs, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, std::string(kError) +
                       "secret_key 未配置，请通过命令行参数(--secret-key)、配置文件或环境变量 "
                       "QELVO_SK 设置\n");
}

// Flag beats settings file beats environment; each case has the right pair
// only in the source that should win.
TEST_F(CredentialsTest, KeyPairFromEachSourceInItsPrecedence) {
  struct Case {
    std::string name;
    std::string file_ak, file_sk;  // empty: no settings file
    std::string env_ak, env_sk;
    std::vector<std::string> flags;
  };
  const std::string good_ak = Ak(), good_sk = Sk();
  // The wrong pair sits only in the source that should lose, so a success shows which source won.
  const std::vector<Case> cases = {
      {"flags only", "", "", "", "", {"--access-key", good_ak, "--secret-key", good_sk}},
      {"short flags", "", "", "", "", {"-a", good_ak, "-s", good_sk}},
      {"environment only", "", "", good_ak, good_sk, {}},
      {"settings file only", good_ak, good_sk, "", "", {}},
      {"file beats environment", good_ak, good_sk, "AKWRONG", "SKWRONG", {}},
      {"flags beat file", "AKWRONG", "SKWRONG", "", "", {"-a", good_ak, "-s", good_sk}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // HOME is shared by all cases of this loop, so the previous case's settings file is removed
    // first.
    fs::remove(Home() / ".qelvo-cli.yaml");
    if (!c.file_ak.empty()) {
      WriteFile(Home() / ".qelvo-cli.yaml",
                "access_key: " + c.file_ak + "\nsecret_key: " + c.file_sk + "\n");
    }
    Env env = BaseEnv();
    // An empty value in a case means the variable is not set at all.
    if (!c.env_ak.empty()) env["QELVO_AK"] = c.env_ak;
    if (!c.env_sk.empty()) env["QELVO_SK"] = c.env_sk;
    std::vector<std::string> args = kVaultArgs;
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ProcessResult r = Cli(args, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, Indented(ResponseExample(kVaultShow)));
  }
}

TEST_F(CredentialsTest, WrongSecretIsRefusedWithTheGatewayDocument) {
  Env env = KeyEnv();
  // One extra character makes the signature wrong, which the gateway answers with 403.
  env["QELVO_SK"] = Sk() + "x";
  ProcessResult r = Cli(kVaultArgs, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  std::string err = ErrorBeforeKeyOrigin(r.err, "env QELVO_AK");
  json doc = GatewayDocument(err, 403);
  ASSERT_TRUE(doc.is_object()) << r.err;
  EXPECT_EQ(doc["code"], "SignatureMismatch");
  EXPECT_EQ(doc["gwxErrCode"], "GWX_FORBIDDEN");
  EXPECT_EQ(doc["statusCode"], "900");
  // The gateway's message names the access key in double quotes.
  EXPECT_NE(doc["message"].get<std::string>().find("\"" + Ak() + "\""), std::string::npos);
  EXPECT_EQ(err.back(), '\n');
}

TEST_F(CredentialsTest, UnknownAccessKeyIsRefused) {
  Env env = KeyEnv();
  // A key the sandbox does not know gives 401 rather than 403.
  env["QELVO_AK"] = "AKNOBODY";
  ProcessResult r = Cli(kVaultArgs, env);
  EXPECT_EQ(r.exit_code, 1);
  json doc = GatewayDocument(ErrorBeforeKeyOrigin(r.err, "env QELVO_AK"), 401);
  ASSERT_TRUE(doc.is_object()) << r.err;
  EXPECT_EQ(doc["code"], "UnknownAccessKey");
  EXPECT_EQ(doc["message"], "unknown access key \"AKNOBODY\"");
}

// --- Parameters: gathering, checking, and where each one travels -------------------

class ParametersTest : public E2eTest {
 protected:
  // The HTTP event of a logged call (the first line), or null.
  static ordered_json HttpEvent(const std::vector<ordered_json>& lines) {
    for (const auto& l : lines) {
      // Lines that failed to parse are not objects and are skipped.
      if (l.is_object() && l["event"] == "http_request") return l;
    }
    return nullptr;
  }
};

TEST_F(ParametersTest, MissingRequiredParametersAreNamedAndNothingIsSent) {
  std::string gateway_log = sandbox_->RequestLog();
  ProcessResult r = Call({"qbackup", "DescribeBackupVaultAttribute"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, std::string(kError) +
                       "必填参数未提供: regionID, vaultID（可通过 flag 或 --body 传参）\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(sandbox_->RequestLog(), gateway_log);
}

TEST_F(ParametersTest, MalformedValuesStopBeforeSending) {
  struct Case {
    std::vector<std::string> args;
    std::string error_prefix;
  };
  // A tags value that is not JSON, a body that is an array instead of an object, and a body that
  // stops mid-value.
  const std::vector<Case> cases = {
      {{"qnet", "CreateSecurityGroup", "--tags", "[{broken"},
       "错误: 参数 \"tags\" 的 JSON 格式错误："},
      {{"qbackup", "DescribeBackupVaultAttribute", "--body", "[1,2]"},
       "错误: body 参数 JSON 解析失败: "},
      {{"qbackup", "DescribeBackupVaultAttribute", "--body", "{\"regionID\":"},
       "错误: body 参数 JSON 解析失败: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::string gateway_log = sandbox_->RequestLog();
    ProcessResult r = Call(c.args);
    EXPECT_EQ(r.exit_code, 1);
    // rfind at position 0 tests that err starts with the prefix.
    EXPECT_EQ(r.err.rfind(c.error_prefix, 0), 0u) << r.err;
    // Requires text after the prefix beyond the final newline, that is, the cause.
    EXPECT_GT(r.err.size(), c.error_prefix.size() + 1) << "the cause is missing";
    EXPECT_EQ(sandbox_->RequestLog(), gateway_log);
  }
}

// The gateway answers only when regionID arrives in the query string and
// configID in the JSON body, so success proves the split.
TEST_F(ParametersTest, QueryAndBodyAreSplitByTheDocument) {
  const std::vector<std::vector<std::string>> ways = {
      {"qscale", "ModifyScalingConfigAttribute", "--regionID", "r1", "--configID", "c1"},
      {"qscale", "ModifyScalingConfigAttribute", "--body", R"({"regionID":"r1","configID":"c1"})"},
  };
  for (const auto& args : ways) {
    SCOPED_TRACE(args.back());
    ProcessResult r;
    auto lines = LoggedCall(args, r);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    json answer = json::parse(r.out, nullptr, false);
    EXPECT_EQ(answer["message"], "success") << r.out;
    ordered_json http = HttpEvent(lines);
    ASSERT_TRUE(http.is_object());
    // The logged path holds only the query part, while the logged request lists every parameter.
    EXPECT_EQ(http["path"], kScalingModify.path + "?regionID=r1");
    EXPECT_EQ(Unordered(http["request"]), (json{{"configID", "c1"}, {"regionID", "r1"}}));
  }
}

TEST_F(ParametersTest, BodyValueBeatsFlagInTheQueryString) {
  ProcessResult r;
  auto lines = LoggedCall({"qbackup", "DescribeBackupVaultAttribute", "--regionID", "fromFlag",
                           "--vaultID", "v1", "--body", R"({"regionID":"fromBody"})"},
                          r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ordered_json http = HttpEvent(lines);
  ASSERT_TRUE(http.is_object());
  // The body's regionID replaces the flag's. Query parameters come out sorted by name here and in
  // the other query tests.
  EXPECT_EQ(http["path"], kVaultShow.path + "?regionID=fromBody&vaultID=v1");
}

// A null --body member satisfies the program's own required check; a query
// parameter then is not sent at all, a body member is sent as null. The
// gateway counts both as missing, which shows where each went.
TEST_F(ParametersTest, NullValuesFromBody) {
  {
    ProcessResult r;
    auto lines = LoggedCall(
        {"qbackup", "DescribeBackupVaultAttribute", "--body", R"({"regionID":null,"vaultID":"v1"})"},
        r);
    EXPECT_EQ(r.exit_code, 1);
    json doc = GatewayDocument(r.err, 400);
    ASSERT_TRUE(doc.is_object()) << r.err;
    EXPECT_EQ(doc["message"], "missing required parameters: regionID (query)");
    ordered_json http = HttpEvent(lines);
    ASSERT_TRUE(http.is_object());
    // regionID, being null, is left out of the query entirely.
    EXPECT_EQ(http["path"], kVaultShow.path + "?vaultID=v1");
  }
  {
    ProcessResult r;
    auto lines = LoggedCall({"qnet", "CreateSecurityGroup", "--body",
                             R"({"clientToken":"t1","regionID":"r1","name":"web","ports":[80],"tags":null})"},
                            r);
    EXPECT_EQ(r.exit_code, 1);
    json doc = GatewayDocument(r.err, 400);
    ASSERT_TRUE(doc.is_object()) << r.err;
    EXPECT_EQ(doc["message"], "missing required parameters: tags (body)");
    ordered_json http = HttpEvent(lines);
    ASSERT_TRUE(http.is_object());
    // tags is sent as a JSON null rather than being left out.
    EXPECT_TRUE(http["request"].contains("tags") && http["request"]["tags"].is_null()) << http.dump();
  }
}

// DescribeBackupTasks is a GET whose regionID is a body parameter: the
// gateway accepts it only from a JSON body.
TEST_F(ParametersTest, GetActionSendsItsBodyParametersAsJson) {
  ProcessResult r;
  auto lines = LoggedCall({"qbackup", "DescribeBackupTasks", "--regionID", "r1", "--pageNo", "2"}, r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Indented(ResponseExample(kTaskList)));
  ordered_json http = HttpEvent(lines);
  ASSERT_TRUE(http.is_object());
  EXPECT_EQ(http["method"], "GET");
  EXPECT_EQ(http["path"], kTaskList.path);
  // pageNo, given as the text "2", is sent as the number 2 in the JSON body of the GET.
  EXPECT_EQ(Unordered(http["request"]), (json{{"pageNo", 2}, {"regionID", "r1"}}));
}

TEST_F(ParametersTest, TypedBodyFlags) {
  ProcessResult r;
  // --dryRun with no value becomes true; --ports and --tags take JSON text, and the < and & in the
  // tag value must arrive unchanged.
  auto lines = LoggedCall({"qnet", "CreateSecurityGroup", "--clientToken", "t1", "--regionID", "r1",
                           "--name", "web", "--ports", "[80,443]", "--tags",
                           R"([{"key":"env","value":"a<b&c"}])", "--dryRun"},
                          r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Indented(ResponseExample(kSecurityGroupCreate)));
  ordered_json http = HttpEvent(lines);
  ASSERT_TRUE(http.is_object());
  EXPECT_EQ(http["endpoint"], Endpoint("qnetwork"));
  EXPECT_EQ(http["path"], kSecurityGroupCreate.path);
  // The recorder may mask secret-looking names such as clientToken.
  json request = Unordered(http["request"]);
  // erase returning 1 shows that clientToken was sent, whatever the recorder shows as its value.
  EXPECT_EQ(request.erase("clientToken"), 1u);
  EXPECT_EQ(request, json::parse(R"({"dryRun":true,"name":"web","ports":[80,443],"regionID":"r1",
      "tags":[{"key":"env","value":"a<b&c"}]})"));
}

// The gateway recomputes the signature over its own reading of the query
// text, so blanks, slashes and non-ASCII text must be escaped as it expects.
TEST_F(ParametersTest, QueryTextEscapingAndIntegerForms) {
  ProcessResult r;
  // "0x10" is read as a hexadecimal integer, which shows up as pageNo=16.
  auto lines = LoggedCall({"qblock", "DescribeDisks", "--regionID", "r1", "--pageNo", "0x10",
                           "--queryContent", "web server/东区"},
                          r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ordered_json http = HttpEvent(lines);
  ASSERT_TRUE(http.is_object());
  // The blank becomes '+', the slash %2F, and each UTF-8 byte of the Chinese text an uppercase %XX
  // escape.
  EXPECT_EQ(http["path"],
            kDiskList.path + "?pageNo=16&queryContent=web+server%2F%E4%B8%9C%E5%8C%BA&regionID=r1");
  // The logged request keeps the text as given, before escaping.
  EXPECT_EQ(http["request"]["queryContent"], "web server/东区");
}

// A boolean given as false counts as given; words after the action name
// play no part.
TEST_F(ParametersTest, FalseBooleanIsSentAndStrayWordsAreIgnored) {
  ProcessResult r;
  auto lines = LoggedCall({"qdocdb", "DeleteDocDbBackup", "stray", "words", "--regionID", "r1",
                           "--backupID", "b1", "--clientToken", "t1", "--force=false"},
                          r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ordered_json http = HttpEvent(lines);
  ASSERT_TRUE(http.is_object());
  // force=false is in the query, so an explicit false was sent; the stray words left no trace.
  EXPECT_EQ(http["path"], "/v3/docdb/backup/delete?backupID=b1&clientToken=t1&force=false&regionID=r1");
}

TEST_F(ParametersTest, ActionEndpointOverridesTheProducts) {
  ProcessResult r;
  auto lines = LoggedCall(
      {"qcompute", "DescribeDedicatedHostAttribute", "--regionID", "r1", "--dedicatedHostID", "h1"}, r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Indented(ResponseExample(kDedicatedHostShow)));
  ordered_json http = HttpEvent(lines);
  ASSERT_TRUE(http.is_object());
  // The action's own endpoint (qdhost) is used instead of the qcompute product's.
  EXPECT_EQ(http["endpoint"], Endpoint("qdhost"));
}

// --- Output: JSON, tables, the result query ------------------------------------------

class OutputTest : public E2eTest {
 protected:
  // text followed by blanks up to width code points: one cell of an aligned table.
  static std::string Pad(const std::string& text, size_t width) {
    size_t points = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "成功" is 6 bytes but 2
    // code points, so a width of 13 adds 11 blanks.
    for (unsigned char c : text) points += (c & 0xC0) != 0x80;
    return text + std::string(width > points ? width - points : 0, ' ');
  }
  static std::vector<std::string> With(std::vector<std::string> args,
                                       const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(OutputTest, JsonIsTheDefault) {
  ProcessResult r = Call(kVaultArgs);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Indented(ResponseExample(kVaultShow)));
}

// A mapping prints wide: one column per key in byte order, one row; nested
// values as compact JSON with sorted keys.
TEST_F(OutputTest, TableForm) {
  const std::string ret =
      R"({"azName":"qz-east-2a","createTime":"2024-05-18 09:30:00","diskSize":100,)"
      R"("engineVersion":"8.0","masterOrderID":"b4d8f1c2e7a94f3b","name":"demo-01",)"
      R"("price":120.5,"status":"running","vaultID":"vau-5qh6aq3avr","weight":100})";
  const size_t w = ret.size() + 2;
  // Each column is its longest cell plus two blanks, e.g. "description" 11+2=13 and "errorCode"
  // 9+2=11; returnObj is ASCII, so its width is ret.size()+2. The last column is not padded.
  const std::string expected =
      Pad("description", 13) + Pad("error", 7) + Pad("errorCode", 11) + Pad("message", 9) +
      Pad("returnObj", w) + "statusCode\n" +
      Pad("-----------", 13) + Pad("-----", 7) + Pad("---------", 11) + Pad("-------", 9) +
      Pad("---------", w) + "----------\n" +
      Pad("成功", 13) + Pad("", 7) + Pad("", 11) + Pad("success", 9) + Pad(ret, w) + "800\n";
  ProcessResult r = Call(With(kVaultArgs, {"-o", "table"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

// An unknown format still prints the table, and now says so on the error
// stream.
TEST_F(OutputTest, AnUnknownFormatPrintsATableAndWarns) {
  ProcessResult table = Call(With(kVaultArgs, {"-o", "table"}));
  EXPECT_EQ(table.err, "");
  // "JSON" and "Table" count as unknown here, so format names are matched case-sensitively.
  for (const std::string format : {"yaml2", "JSON", "Table"}) {
    SCOPED_TRACE(format);
    ProcessResult r = Call(With(kVaultArgs, {"--output", format}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "[WARN] 未知输出格式 \"" + format +
                         "\"，按 table 输出；可用: json, table, text, csv, yaml, jsonl\n");
    EXPECT_EQ(r.out, table.out);
  }
}

// Flag, then QELVO_OUTPUT, then the settings file.
TEST_F(OutputTest, OutputSettingPrecedence) {
  struct Case {
    std::string name, file, env;
    std::vector<std::string> flags;
    bool json;
  };
  const std::vector<Case> cases = {
      {"file", "table", "", {}, false},
      {"environment beats file", "table", "json", {}, true},
      {"environment", "", "table", {}, false},
      {"flag beats environment", "", "table", {"-o", "json"}, true},
      {"empty flag counts as not given", "", "table", {"-o", ""}, false},
  };
  const std::string json_out = Indented(ResponseExample(kVaultShow));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Home() / ".qelvo-cli.yaml");
    if (!c.file.empty()) WriteFile(Home() / ".qelvo-cli.yaml", "output: " + c.file + "\n");
    Env env = KeyEnv();
    if (!c.env.empty()) env["QELVO_OUTPUT"] = c.env;
    ProcessResult r = Cli(With(kVaultArgs, c.flags), env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Only the JSON cases are checked exactly; the others only have to differ from the JSON
    // output.
    EXPECT_EQ(r.out == json_out, c.json) << r.out;
  }
}

TEST_F(OutputTest, CliQueryNarrowsTheAnswer) {
  struct Case {
    std::vector<std::string> flags;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"--cli-query", "returnObj.name"}, "\"demo-01\"\n"},
      {{"--cli-query", "returnObj.name", "-o", "table"}, "VALUE\n-----\ndemo-01\n"},
      {{"--cli-query", "returnObj.{id: vaultID, size: diskSize}", "-o", "table"},
       "id              size\n"
       "--              ----\n"
       "vau-5qh6aq3avr  100\n"},
      {{"--cli-query", "returnObj.missing"}, "null\n"},
      {{"--cli-query", "returnObj.missing", "-o", "table"}, "(空结果)\n"},
      {{"--cli-query", "   \t "}, Indented(ResponseExample(kVaultShow))},
  };
  for (const auto& c : cases) {
    // flags[1] is always the query expression, which labels the case.
    SCOPED_TRACE(c.flags[1]);
    ProcessResult r = Call(With(kVaultArgs, c.flags));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// An expression whose error shows only on the answer (an argument of the
// wrong type) fails after the call: the call was made, nothing is printed,
// and the command event carries the query error.
TEST_F(OutputTest, QueryErrorAfterTheRequest) {
  // The gateway log gains one line per request received, so a count before and after shows how
  // many were sent.
  size_t before = SplitLines(sandbox_->RequestLog()).size();
  ProcessResult r;
  // abs of a string is an error only once evaluated, so it appears after the answer has arrived.
  auto lines = LoggedCall(With(kVaultArgs, {"--cli-query", "abs(returnObj.name)"}), r);
  const std::string prefix = "JMESPath 表达式错误: ";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(kError + prefix, 0), 0u) << r.err;
  auto gateway = SplitLines(sandbox_->RequestLog());
  ASSERT_EQ(gateway.size(), before + 1);
  // The new gateway line must show the GET for the qbackup host and a 200 status.
  EXPECT_NE(gateway.back().find(" GET qbackup-global.localhost:"), std::string::npos) << gateway.back();
  EXPECT_NE(gateway.back().find(" 200 "), std::string::npos) << gateway.back();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "http_request");
  EXPECT_EQ(lines[0]["status_code"], "200");
  EXPECT_EQ(lines[1]["event"], "cli_command");
  EXPECT_EQ(lines[1]["status"], "error");
  EXPECT_EQ(lines[1]["error"].get<std::string>().rfind(prefix, 0), 0u) << lines[1].dump();
}

TEST_F(OutputTest, GlobalFlagsBeforeTheProductWorkAlike) {
  ProcessResult after = Call(With(kVaultArgs, {"-o", "table", "--cli-query", "returnObj"}));
  std::vector<std::string> before_args{"-o", "table", "--cli-query", "returnObj"};
  before_args.insert(before_args.end(), kVaultArgs.begin(), kVaultArgs.end());
  ProcessResult before = Call(before_args);
  EXPECT_EQ(before.exit_code, 0) << before.err;
  EXPECT_EQ(before.out, after.out);
  // The output starts with azName, the first key of returnObj in byte order, so --cli-query took
  // effect.
  EXPECT_EQ(before.out.rfind("azName", 0), 0u) << before.out;
}

// --- Event log -------------------------------------------------------------------------

class LogTest : public E2eTest {};

TEST_F(LogTest, TextLinesAppendedToAFileInANewDirectory) {
  // The directories do not exist yet; the program has to create them.
  fs::path log = Home() / "logs" / "deep" / "cli.log";
  std::vector<std::string> args = kVaultArgs;
  args.insert(args.end(), {"--log", "--log-file", log.string()});
  ProcessResult r = Call(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Indented(ResponseExample(kVaultShow)));
  EXPECT_EQ(ModeOf(log), 0600u);

  auto lines = SplitLines(ReadFile(log));
  ASSERT_EQ(lines.size(), 2u);
  auto http = ParseTextLine(lines[0]);
  ASSERT_TRUE(http) << lines[0];
  EXPECT_EQ(http->level, "INFO");
  EXPECT_EQ(http->message, "http request completed");
  // Text fields are written in byte order of their names.
  EXPECT_EQ(http->Names(), (std::vector<std::string>{"action", "duration_ms", "endpoint", "event",
                                                     "method", "path", "product", "request",
                                                     "request_id", "response", "status_code"}));
  EXPECT_EQ(http->Field("action"), "DescribeBackupVaultAttribute");
  EXPECT_TRUE(std::regex_match(http->Field("duration_ms"), std::regex("[0-9]+")));
  EXPECT_EQ(http->Field("endpoint"), Endpoint("qbackup"));
  EXPECT_EQ(http->Field("event"), "http_request");
  EXPECT_EQ(http->Field("method"), "GET");
  EXPECT_EQ(http->Field("path"), kVaultShow.path + "?regionID=r1&vaultID=v1");
  EXPECT_EQ(http->Field("product"), "qbackup");
  // The request value is compact JSON inside double quotes, with its inner quotes escaped.
  EXPECT_NE(lines[0].find(R"( request="{\"regionID\":\"r1\",\"vaultID\":\"v1\"}" )"),
            std::string::npos);
  EXPECT_TRUE(std::regex_match(http->Field("request_id"), kUuid4)) << http->Field("request_id");
  EXPECT_EQ(json::parse(http->Field("response"), nullptr, false), ResponseExample(kVaultShow));
  EXPECT_EQ(http->Field("status_code"), "200");

  auto command = ParseTextLine(lines[1]);
  ASSERT_TRUE(command) << lines[1];
  EXPECT_EQ(command->level, "INFO");
  EXPECT_EQ(command->message, "cli command completed");
  EXPECT_EQ(command->Names(), (std::vector<std::string>{"action", "api_path", "duration_ms", "event",
                                                        "method", "output", "product", "status"}));
  EXPECT_EQ(command->Field("api_path"), kVaultShow.path);
  EXPECT_EQ(command->Field("event"), "cli_command");
  EXPECT_EQ(command->Field("method"), "GET");
  EXPECT_EQ(command->Field("output"), "json");
  EXPECT_EQ(command->Field("status"), "success");
  // The command span includes the request, so its duration cannot be shorter.
  EXPECT_LE(std::stol(http->Field("duration_ms")), std::stol(command->Field("duration_ms")));

  // A second run appends.
  ProcessResult again = Call(args);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  auto all = SplitLines(ReadFile(log));
  ASSERT_EQ(all.size(), 4u);
  // The first run's lines stay as they were, so the file was appended to, not rewritten.
  EXPECT_EQ(all[0], lines[0]);
}

TEST_F(LogTest, JsonLinesOnTheErrorStreamFromTheEnvironment) {
  Env env = KeyEnv();
  // "1" switches logging on, and " JSON " is accepted despite its blanks and capitals.
  env["QELVO_LOG"] = "1";
  env["QELVO_LOG_FORMAT"] = " JSON ";
  ProcessResult r = Cli(kVaultArgs, env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Indented(ResponseExample(kVaultShow)));
  // Without a log file the lines go to the error stream, one per event.
  auto lines = SplitLines(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  auto http = ordered_json::parse(lines[0], nullptr, false);
  auto command = ordered_json::parse(lines[1], nullptr, false);
  ASSERT_TRUE(http.is_object() && command.is_object()) << r.err;
  // JSON lines add level, msg and time, with all keys in byte order.
  EXPECT_EQ(KeysOf(http),
            (std::vector<std::string>{"action", "duration_ms", "endpoint", "event", "level", "method",
                                      "msg", "path", "product", "request", "request_id", "response",
                                      "status_code", "time"}));
  EXPECT_EQ(KeysOf(command),
            (std::vector<std::string>{"action", "api_path", "duration_ms", "event", "level", "method",
                                      "msg", "output", "product", "status", "time"}));
  // Fractional seconds are optional; the zone is Z or ±hh:mm.
  const std::regex rfc3339(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)");
  for (const auto* line : {&http, &command}) {
    EXPECT_EQ((*line)["level"], "INFO");
    // duration_ms is a JSON integer here, where the text form writes digits.
    EXPECT_TRUE((*line)["duration_ms"].is_number_integer()) << line->dump();
    EXPECT_TRUE(std::regex_match((*line)["time"].get<std::string>(), rfc3339)) << line->dump();
  }
  EXPECT_EQ(http["msg"], "http request completed");
  EXPECT_EQ(http["status_code"], "200");
  EXPECT_EQ(Unordered(http["request"]), (json{{"regionID", "r1"}, {"vaultID", "v1"}}));
  EXPECT_EQ(Unordered(http["response"]), ResponseExample(kVaultShow));
  EXPECT_EQ(command["msg"], "cli command completed");
  EXPECT_EQ(command["status"], "success");
}

// A 403 is a final error: the exchange is logged with its status and answer.
TEST_F(LogTest, RefusedCallIsLoggedAsAnError) {
  Env env = KeyEnv();
  env["QELVO_SK"] = "not-the-secret";
  ProcessResult r;
  auto lines = LoggedCall(kVaultArgs, r, env);
  EXPECT_EQ(r.exit_code, 1);
  ASSERT_EQ(lines.size(), 2u);
  const ordered_json& http = lines[0];
  EXPECT_EQ(http["level"], "ERROR");
  EXPECT_EQ(http["msg"], "http request failed");
  EXPECT_EQ(http["status_code"], "403");
  EXPECT_TRUE(http["response"].is_object()) << http.dump();
  // The logged error starts with the same "status(403) body: " text the user sees.
  EXPECT_EQ(http["error"].get<std::string>().rfind("status(403) body: {", 0), 0u) << http.dump();
  const ordered_json& command = lines[1];
  EXPECT_EQ(command["level"], "ERROR");
  EXPECT_EQ(command["msg"], "cli command failed");
  EXPECT_EQ(command["status"], "error");
  // The command's error is the user's error line without "错误: " and without the key-origin line.
  EXPECT_EQ("错误: " + command["error"].get<std::string>() + "\n", ErrorBeforeKeyOrigin(r.err, "env QELVO_AK"));
}

// A password is sent to the gateway, which checks that it arrived, but is
// kept out of the log in both formats.
TEST_F(LogTest, PasswordReachesTheGatewayButNotTheLog) {
  const std::string password = "Pa55-word-e2e";
  for (const std::string format : {"text", "json"}) {
    SCOPED_TRACE(format);
    fs::path log = Home() / ("password-" + format + ".log");
    ProcessResult r = Call({"qcache", "ResetCacheInstancePassword", "--regionID", "r1", "--instanceID",
                            "i1", "--newPassword", password, "--log", "--log-file", log.string(),
                            "--log-format", format});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string text = ReadFile(log);
    EXPECT_EQ(SplitLines(text).size(), 2u) << text;
    // The parameter name is logged, so the request was recorded, but its value never appears in
    // either format.
    EXPECT_NE(text.find("newPassword"), std::string::npos) << text;
    EXPECT_EQ(text.find(password), std::string::npos) << text;
  }
}

TEST_F(LogTest, UnsupportedFormatWarnsAndTheCommandRuns) {
  Env env = KeyEnv();
  env["QELVO_LOG"] = "true";
  std::vector<std::string> args = kVaultArgs;
  args.insert(args.end(), {"--log-format", "XML"});
  ProcessResult r = Cli(args, env);
  EXPECT_EQ(r.exit_code, 0);
  // The flag's unsupported format is reported once as a warning; the output itself is unaffected.
  EXPECT_EQ(r.err, "[WARN] 初始化日志失败: 不支持的日志格式 \"XML\"，可选: json|text\n");
  EXPECT_EQ(r.out, Indented(ResponseExample(kVaultShow)));
}

TEST_F(LogTest, LoggingOffWritesNothing) {
  struct Case {
    std::string name, file, env_log;
    std::vector<std::string> flags;
  };
  // "TRUE" does not switch logging on, a file's false beats a true environment, and --log=false
  // beats a true file.
  const std::vector<Case> cases = {
      {"not switched on", "", "", {}},
      {"QELVO_LOG in capitals", "", "TRUE", {}},
      {"file off beats environment", "log: false\n", "true", {}},
      {"flag false beats file", "log: true\n", "", {"--log=false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path log = Home() / "off" / "cli.log";
    fs::remove(Home() / ".qelvo-cli.yaml");
    if (!c.file.empty()) WriteFile(Home() / ".qelvo-cli.yaml", c.file);
    Env env = KeyEnv();
    if (!c.env_log.empty()) env["QELVO_LOG"] = c.env_log;
    std::vector<std::string> args = kVaultArgs;
    // XML would print a warning if logging were on, so an empty error stream also shows it stayed
    // off.
    args.insert(args.end(), {"--log-file", log.string(), "--log-format", "XML"});
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ProcessResult r = Cli(args, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Not even the log's parent directory is created.
    EXPECT_FALSE(fs::exists(log.parent_path()));
  }
}

// --- A new user's first session -----------------------------------------------------------

// A key pair of known form, so that the settings file and the masked secret
// can be spelt out.
class FirstRunTest : public E2eTest {
 protected:
  static void SetUpTestSuite() { StartSandbox({"AKFIRSTRUN:SKfirst-run-0123456789"}); }
};

TEST_F(FirstRunTest, ConfigureThroughAPipeThenCall) {
  const fs::path settings = Home() / ".qelvo-cli.yaml";
  // Answers: the key pair, "Table" for the output, "yes" (refused) then
  // Enter for logging, Enter for the log file and the log format.
  ProcessResult first = Cli({"configure"}, BaseEnv(), Ak() + "\n" + Sk() + "\nTable\nyes\n\n\n\n");
  EXPECT_EQ(first.exit_code, 0) << first.err;
  // The logging question appears twice because "yes" is refused; "Table" is accepted and saved as
  // table.
  EXPECT_EQ(first.out,
            "[INFO] 开始配置QelvoCLI...\n"
            "Access Key: Secret Key: 输出格式 (json/table) [json]: "
            "开启日志 (true/false) [false]: 开启日志 (true/false) [false]: "
            "日志文件路径: 日志格式 (text/json): "
            "[OK] 配置已保存到 " + settings.string() + "\n");
  EXPECT_EQ(first.err, "[ERROR] 输入无效，可选值: true/false\n");
  // Keys are saved in byte order, with log, log_file and log_format quoted as strings.
  EXPECT_EQ(ReadFile(settings), "access_key: " + Ak() +
                                    "\n"
                                    "log: \"false\"\n"
                                    "log_file: \"\"\n"
                                    "log_format: \"\"\n"
                                    "output: table\n"
                                    "secret_key: " + Sk() + "\n");
  EXPECT_EQ(ModeOf(settings), 0600u);

  // The call needs nothing but the settings file.
  ProcessResult call = Cli(kVaultArgs, BaseEnv());
  EXPECT_EQ(call.exit_code, 0) << call.err;
  std::vector<std::string> table_args = kVaultArgs;
  table_args.insert(table_args.end(), {"-o", "table"});
  EXPECT_EQ(call.out, Cli(table_args, KeyEnv()).out);
  EXPECT_EQ(call.out.rfind("description  ", 0), 0u) << call.out;

  // Running it again shows the current values, the secret masked; Enter
  // keeps each of them.
  ProcessResult second = Cli({"configure"}, BaseEnv(), "\n\n\n\n\n\n");
  EXPECT_EQ(second.exit_code, 0) << second.err;
  // The first four and last four characters stay visible: the 22-character secret leaves 14
  // asterisks.
  const std::string masked = "SKfi**************6789";
  EXPECT_EQ(second.out,
            "[INFO] 开始配置QelvoCLI...\n"
            "Access Key [" + Ak() + "]: Secret Key [" + masked + "]: 输出格式 (json/table) [table]: "
            "开启日志 (true/false) [false]: 日志文件路径: 日志格式 (text/json): "
            "[OK] 配置已保存到 " + settings.string() + "\n");
  EXPECT_EQ(second.err, "");
}

// --- Shell completion, help and the command tree ---------------------------------------------

class ShellTest : public E2eTest {};

TEST_F(ShellTest, CompletesAnActionsFlags) {
  ProcessResult r = Cli({"__complete", "qbackup", "DescribeBackupVaultAttribute", "--"}, BaseEnv());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  auto lines = SplitLines(r.out);
  ASSERT_FALSE(lines.empty());
  // Completion output must end with the line ":4".
  EXPECT_EQ(lines.back(), ":4");
  // Matches a line by its prefix, so a description may continue after the text checked.
  auto has = [&](const std::string& prefix) {
    for (const auto& l : lines) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("--regionID\t(必填) 资源池ID，可调用查询资源池列表接口获取")) << r.out;
  EXPECT_TRUE(has("--vaultID\t(必填) 存储库ID")) << r.out;
  EXPECT_TRUE(has("--cli-query\tJMESPath 查询表达式，用于筛选 API 返回结果")) << r.out;
  EXPECT_TRUE(has("--body\t")) << r.out;
}

TEST_F(ShellTest, CompletesProductsAndActions) {
  ProcessResult products = Cli({"__complete", "qback"}, BaseEnv());
  // Each candidate is printed with its description after a tab.
  EXPECT_EQ(products.out, "qbackup\t云备份\n:4\n");
  ProcessResult actions = Cli({"__complete", "qbackup", "DescribeBackupVault"}, BaseEnv());
  EXPECT_EQ(actions.out,
            "DescribeBackupVaultAttribute\t查询存储库详情\n"
            "DescribeBackupVaults\t查询存储库列表\n"
            ":4\n");
}

// The response example as it stands in the document file.
std::string RawResponseExample(const Action& a) {
  std::string text = ReadFile(DocumentPath(a));
  // Without "resExample", both finds give npos, the loop never runs, and the result is "".
  size_t start = text.find('{', text.find("\"resExample\":"));
  int depth = 0;
  bool in_string = false;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Inside a string a backslash skips the next character, so an escaped quote does not end the
      // string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return text.substr(start, i - start + 1);
    }
  }
  return "";
}

TEST_F(ShellTest, ActionHelpShowsMembersAndTheResponseExample) {
  ProcessResult r = Cli({"qnet", "CreateSecurityGroup", "--help"}, BaseEnv());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("（输入Json字符串，内部结构参考Complex Parameter）"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n\nComplex Parameter:\ntags [Array of Objects](必填)\n  - key [String] (必填) "),
            std::string::npos)
      << r.out;
  const std::string example = "\n\nResponse Example:\n" + RawResponseExample(kSecurityGroupCreate) + "\n";
  ASSERT_GT(r.out.size(), example.size());
  // Help must end with the example exactly as the document spells it, spacing and member order
  // included.
  EXPECT_EQ(r.out.substr(r.out.size() - example.size()), example);
}

TEST_F(ShellTest, VersionAndUnknownCommands) {
  ProcessResult version = Cli({"version"}, BaseEnv());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "qelvo-cli 0.1.0\n");
  ProcessResult unknown = Call({"qbackup", "NoSuchAction"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.err, "错误: unknown command \"NoSuchAction\" for \"qelvo-cli qbackup\"\n");
  EXPECT_EQ(unknown.out, "");
}

// --- Transport failures the user can meet ---------------------------------------------------

class TransportTest : public E2eTest {};

TEST_F(TransportTest, NoGatewayListening) {
  Env env = KeyEnv();
  // Nothing listens on that port, so the connection itself fails.
  env["QELVO_API_DOMAIN"] = "localhost:" + std::to_string(ClosedPort());
  ProcessResult r;
  auto lines = LoggedCall(kVaultArgs, r, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(kApiFailed, 0), 0u) << r.err;
  EXPECT_GT(r.err.size(), std::string(kApiFailed).size() + 1) << "the cause is missing";
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "http_request");
  // With no answer the status is "unknown", and the line has an error but no response.
  EXPECT_EQ(lines[0]["status_code"], "unknown");
  EXPECT_FALSE(lines[0].contains("response"));
  EXPECT_TRUE(lines[0].contains("error"));
}

// Without the sandbox's CA the program must refuse its certificate rather
// than talk to it.
TEST_F(TransportTest, UntrustedCertificateIsRefused) {
  Env env = KeyEnv();
  env.erase("QELVO_CA_BUNDLE");
  std::string gateway_log = sandbox_->RequestLog();
  ProcessResult r = Cli(kVaultArgs, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind(kApiFailed, 0), 0u) << r.err;
  // The request log is unchanged, so no request got through.
  EXPECT_EQ(sandbox_->RequestLog(), gateway_log);
}

// --- Faults of the gateway ---------------------------------------------------------------------

// One sandbox with a healthy key pair and one key pair per fault: a call
// signed with key AK<NAME> meets the fault that --fault gives that key.
class FaultTest : public E2eTest {
 protected:
  // Each row is an access key and its --fault value.
  static constexpr const char* kFaults[][2] = {
      {"AK429", "429"},   {"AK500", "500"},         {"AK503", "503"},     {"AKDROP", "drop"},
      {"AKNONJSON", "nonjson"}, {"AKEMPTY", "empty"}, {"AKDELAY", "delay=200"},
  };
  static void SetUpTestSuite() {
    // The healthy pair comes first, so Ak() and Sk() are AKHEALTHY and sk-healthy.
    std::vector<std::string> pairs{"AKHEALTHY:sk-healthy"}, faults;
    for (const auto& [ak, value] : kFaults) {
      // For AK429 this adds "AK429:sk-of-AK429" and "AK429=429".
      pairs.push_back(std::string(ak) + ":" + SecretOf(ak));
      faults.push_back(std::string(ak) + "=" + value);
    }
    StartSandbox(pairs, faults);
  }
  static std::string SecretOf(const std::string& ak) { return "sk-of-" + ak; }

  Env FaultEnv(const std::string& ak) const {
    Env env = BaseEnv();
    env["QELVO_AK"] = ak;
    env["QELVO_SK"] = SecretOf(ak);
    return env;
  }

  // The error document the gateway sends for the status injected for key
  // AK<status>, as text; its request id is the one the program sent.
  static std::string InjectedDocument(int status, const std::string& request_id) {
    static const std::map<int, std::pair<std::string, std::string>> kNames = {
        {429, {"GWX_THROTTLED", "Too Many Requests"}},
        {500, {"GWX_INTERNAL_ERROR", "Internal Server Error"}},
        {503, {"GWX_UNAVAILABLE", "Service Unavailable"}},
    };
    // ordered_json keeps insertion order, and dump() writes no blanks, so the text must match the
    // gateway's byte for byte.
    ordered_json doc;
    doc["statusCode"] = "900";
    doc["requestId"] = request_id;
    doc["returnObj"] = nullptr;
    doc["code"] = "InjectedFault";
    // For 503 the message reads: fault injected by --fault for access key "AK503": 503.
    doc["message"] = "fault injected by --fault for access key \"AK" + std::to_string(status) +
                     "\": " + std::to_string(status);
    doc["gwxErrCode"] = kNames.at(status).first;
    doc["error"] = kNames.at(status).second;
    return doc.dump();
  }
};

// One attempt, no retry: the status error carries the gateway's document as
// it was sent.
TEST_F(FaultTest, ErrorStatusesShowTheGatewayDocument) {
  for (int status : {429, 500, 503}) {
    SCOPED_TRACE(status);
    const std::string ak = "AK" + std::to_string(status);
    size_t before = SplitLines(sandbox_->RequestLog()).size();
    ProcessResult r = Cli(kVaultArgs, FaultEnv(ak));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    json doc = GatewayDocument(r.err, status);
    ASSERT_TRUE(doc.is_object()) << r.err;
    // The id is taken from the answer, then the whole error line is compared.
    const std::string request_id = doc["requestId"];
    EXPECT_TRUE(std::regex_match(request_id, kUuid4)) << request_id;
    EXPECT_EQ(r.err, std::string(kApiFailed) + "status(" + std::to_string(status) + ") body: " +
                         InjectedDocument(status, request_id) + "\n");
    // Exactly one more request reached the gateway, so there was no retry.
    EXPECT_EQ(SplitLines(sandbox_->RequestLog()).size(), before + 1) << "retried";
  }
}

// The fault comes after the signature check, as a user rehearsing a script
// would expect: a wrong secret is refused whatever the key's fault.
TEST_F(FaultTest, WrongSecretIsRefusedBeforeTheFault) {
  Env env = FaultEnv("AK503");
  // The key has the 503 fault, yet a wrong secret gives 403 SignatureMismatch.
  env["QELVO_SK"] = "guess";
  ProcessResult r = Cli(kVaultArgs, env);
  EXPECT_EQ(r.exit_code, 1);
  json doc = GatewayDocument(ErrorBeforeKeyOrigin(r.err, "env QELVO_AK"), 403);
  ASSERT_TRUE(doc.is_object()) << r.err;
  EXPECT_EQ(doc["code"], "SignatureMismatch");
}

TEST_F(FaultTest, SuccessStatusWithoutAJsonObjectCannotBeParsed) {
  struct Case {
    std::string ak, error;
  };
  const std::vector<Case> cases = {
      {"AKNONJSON", "解析响应失败: invalid character '<' looking for beginning of value"},
      {"AKEMPTY", "解析响应失败: unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ak);
    ProcessResult r = Cli(kVaultArgs, FaultEnv(c.ak));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kError + c.error + "\n");
  }
}

TEST_F(FaultTest, DroppedConnectionIsATransportError) {
  ProcessResult r = Cli(kVaultArgs, FaultEnv("AKDROP"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The message names the method as "Get" and the full URL with its sorted query.
  EXPECT_EQ(r.err, std::string(kApiFailed) + "Get \"" + Endpoint("qbackup") + kVaultShow.path +
                       "?regionID=r1&vaultID=v1\": Empty reply from server\n");
}

TEST_F(FaultTest, SlowAnswerStillSucceeds) {
  // A 200 ms delay still ends in success with the normal output.
  ProcessResult r = Cli(kVaultArgs, FaultEnv("AKDELAY"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Indented(ResponseExample(kVaultShow)));
}

// A 503 is retryable, so unlike a 403 the exchange reaches the log with its
// answer: the status and the decoded error document.
TEST_F(FaultTest, UnavailableIsLoggedWithStatusAndDocument) {
  fs::path log = Home() / "cli.log";
  std::vector<std::string> args = kVaultArgs;
  args.insert(args.end(), {"--log", "--log-file", log.string()});
  ProcessResult r = Cli(args, FaultEnv("AK503"));
  EXPECT_EQ(r.exit_code, 1);
  json doc = GatewayDocument(r.err, 503);
  ASSERT_TRUE(doc.is_object()) << r.err;

  auto lines = SplitLines(ReadFile(log));
  // Two lines: one attempt, then the command event.
  ASSERT_EQ(lines.size(), 2u) << ReadFile(log);
  auto http = ParseTextLine(lines[0]);
  ASSERT_TRUE(http) << lines[0];
  EXPECT_EQ(http->level, "ERROR");
  EXPECT_EQ(http->message, "http request failed");
  EXPECT_EQ(http->Field("event"), "http_request");
  EXPECT_EQ(http->Field("status_code"), "503");
  // The logged error is exactly what follows kApiFailed on the error stream.
  EXPECT_EQ(std::string(kApiFailed) + http->Field("error") + "\n", r.err);
  EXPECT_EQ(http->Field("request_id"), doc["requestId"]);
  // The response field holds the decoded error document, equal to the one in the error text.
  EXPECT_EQ(json::parse(http->Field("response"), nullptr, false), doc);
  auto command = ParseTextLine(lines[1]);
  ASSERT_TRUE(command) << lines[1];
  EXPECT_EQ(command->Field("status"), "error");
  EXPECT_EQ(kError + command->Field("error") + "\n", r.err);
}

}  // namespace
}  // namespace qelvo::e2e
