// The workflow flags end to end: the real qelvo-cli against the stateful
// qelvo-sandbox. Every page of a seeded list, waiting for a resource that is
// still being created, bodies from files and standard input, and a dry run
// whose curl line the test runs itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

using nlohmann::json;

// Keys are written as the access key and secret joined by a colon. Client's default pair matches
// kKey, and kBusyKey is the pair the failing-page test uses.
constexpr char kKey[] = "AKFLOW:sk-flow";
constexpr char kBusyKey[] = "AKBUSY:sk-busy";

// Starts a fresh sandbox that knows both keys; the third list pairs AKBUSY with 503, and the
// busy-key test expects status(503) from it. EXPECT is used instead of ASSERT because ASSERT
// cannot return from a function that returns a value. A failed start therefore yields nullptr, and
// each caller must ASSERT_NE before using the result.
std::unique_ptr<Sandbox> StartSandbox(const std::vector<std::string>& args) {
  std::string error;
  auto sandbox = Sandbox::Start(SandboxProgram(), {kKey, kBusyKey}, {"AKBUSY=503"}, args, error);
  EXPECT_NE(sandbox, nullptr) << error;
  return sandbox;
}

// Lines of the sandbox's request log that name this path.
size_t Requests(const Sandbox& sandbox, const std::string& path) {
  // Counts are cumulative since the sandbox started. Tests that share a sandbox therefore compare
  // a count taken before the run with one taken after, rather than reading an absolute number.
  size_t n = 0;
  for (const auto& line : SplitLines(sandbox.RequestLog())) {
    // The path is matched with a space on each side, so "/v4/vpc/list" does not also count a
    // longer path that merely begins with it.
    if (line.find(" " + path + " ") != std::string::npos) ++n;
  }
  return n;
}

// Runs the real CLI against one sandbox, each client with its own temporary HOME and a fixed PATH.
// Nothing from the developer's home directory or shell can leak into a run, and runs do not see
// each other's files.
class Client {
 public:
  // home_ is declared before env_, so it is constructed first and home_.path() is valid when env_
  // is built from it. Reordering the two fields would read an unconstructed TempDir. exports().at
  // throws if the sandbox lacks either export.
  explicit Client(const Sandbox& sandbox, const std::string& ak = "AKFLOW", const std::string& sk = "sk-flow")
      : env_{{"HOME", home_.path().string()},
             {"PATH", "/usr/local/bin:/usr/bin:/bin"},
             {"QELVO_API_DOMAIN", sandbox.exports().at("QELVO_API_DOMAIN")},
             {"QELVO_CA_BUNDLE", sandbox.exports().at("QELVO_CA_BUNDLE")},
             {"QELVO_AK", ak},
             {"QELVO_SK", sk}} {}

  // input is written to the program's standard input, which is what "--body @-" reads.
  ProcessResult Run(std::vector<std::string> args, const std::string& input = "") const {
    return RunProcess(CliProgram(), args, env_, input);
  }

  // A non-zero exit records a failure and returns a null json instead of parsing the error text.
  // The test then continues and fails on its own comparison rather than on a parse exception.
  json Call(std::vector<std::string> args) const {
    ProcessResult r = Run(std::move(args));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.exit_code == 0 ? json::parse(r.out) : json();
  }

  // --cli-query narrows the answer to the bare ID. Anything that is not a string becomes "", which
  // callers catch with ASSERT_FALSE(id.empty()).
  std::string CreateVpc(const std::string& name) const {
    json answer = Call({"qnet", "CreateVpc", "--body", CreateBody(name).dump(), "--cli-query", "returnObj.vpcID"});
    return answer.is_string() ? answer.get<std::string>() : "";
  }

  // clientToken is derived from the name, so two creations with different names carry different
  // tokens. ports is [80], which FileInputTest looks for in a dry run to show that --body
  // overrides --ports.
  static json CreateBody(const std::string& name) {
    return {{"clientToken", "t-" + name}, {"regionID", "r1"},      {"name", name},
            {"cidr", "10.0.0.0/24"},      {"vpcID", "vpc-ignored"}, {"subnetID", "s1"},
            {"ipAddress", "10.0.0.9"},    {"bandwidth", 5},         {"priority", 1},
            {"ports", {80}}};
  }

  const std::filesystem::path& home() const { return home_.path(); }
  const Env& env() const { return env_; }

 private:
  TempDir home_;
  Env env_;
};

const std::vector<std::string> kListVpcs = {"qnet", "DescribeVpcs", "--regionID", "r1"};

// more is taken by value and appended after the shared base arguments, leaving kListVpcs
// untouched.
std::vector<std::string> ListVpcs(std::vector<std::string> more) {
  std::vector<std::string> args = kListVpcs;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> Ids(const json& results) {
  std::vector<std::string> ids;
  // Converting item["vpcID"] to std::string throws nlohmann's type_error if the field is missing
  // or not a string, so a malformed answer stops the test loudly.
  for (const auto& item : results) ids.push_back(item["vpcID"]);
  return ids;
}

// --- Every page ---------------------------------------------------------------------------

class AllPagesTest : public ::testing::Test {
 protected:
  // One sandbox seeded with 25 VPCs is shared by every AllPagesTest case. release() hands
  // ownership to the static pointer, which TearDownTestSuite deletes. Because the sandbox is
  // shared, request counts accumulate across cases.
  static void SetUpTestSuite() { sandbox_ = StartSandbox({"--seed", "25"}).release(); }
  static void TearDownTestSuite() { delete sandbox_; }

  // The 25 seeded VPCs in list order, from one page of 50.
  std::vector<std::string> Seeded() const {
    // A page size of 50 exceeds the 25 seeded items, so one call returns the whole list in server
    // order. That order is the reference the merged answers are compared against.
    return Ids(Client(*sandbox_).Call(ListVpcs({"--pageSize", "50"}))["returnObj"]["results"]);
  }

  static Sandbox* sandbox_;
};
Sandbox* AllPagesTest::sandbox_ = nullptr;

TEST_F(AllPagesTest, MergesEveryPageIntoOneAnswer) {
  ASSERT_NE(sandbox_, nullptr);
  std::vector<std::string> seeded = Seeded();
  ASSERT_EQ(seeded.size(), 25u);
  Client client(*sandbox_);
  size_t before = Requests(*sandbox_, "/v4/vpc/list");
  // With pageSize 10 the 25 items arrive as pages of 10, 10 and 5. Standard error is a pipe here,
  // not a terminal, so no progress line is expected.
  ProcessResult r = client.Run(ListVpcs({"--all-pages", "--pageSize", "10"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "") << "no progress line off a terminal";
  json merged = json::parse(r.out);
  EXPECT_EQ(Ids(merged["returnObj"]["results"]), seeded);
  EXPECT_EQ(merged["returnObj"]["currentCount"], 25);
  EXPECT_EQ(merged["returnObj"]["totalCount"], 25) << "the rest is the first page's answer";
  EXPECT_EQ(merged["statusCode"], 800);
  EXPECT_EQ(Requests(*sandbox_, "/v4/vpc/list") - before, 3u) << "pages 1, 2 and the short page 3";
}

// Uses a sandbox of its own so the connection counts from Stats() are not disturbed by other
// tests.
TEST(OneConnectionTest, TwentyPagesMakeOneConnection) {
  auto sandbox = StartSandbox({"--seed", "20"});
  ASSERT_NE(sandbox, nullptr);
  auto before = sandbox->Stats();
  ASSERT_TRUE(before.has_value());
  // pageSize 1 over 20 seeded items forces 20 page requests. The query prints only the merged
  // length.
  ProcessResult r = Client(*sandbox).Run(ListVpcs({"--all-pages", "--pageSize", "1", "--cli-query",
                                                   "length(returnObj.results)"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "20\n");
  auto after = sandbox->Stats();
  ASSERT_TRUE(after.has_value());
  // Each Stats() asks on a connection of its own.
  EXPECT_EQ(after->connections - before->connections - 1, 1) << "one TLS handshake for twenty pages";
  // After subtracting the one Stats() exchange that falls between the two readings, what remains
  // is the CLI's 20 page requests.
  EXPECT_EQ(after->requests - before->requests - 1, 20);
}

TEST_F(AllPagesTest, EveryPageIsLoggedLikeAnyCall) {
  ASSERT_NE(sandbox_, nullptr);
  // With --log and json format, each event is one JSON object per line on standard error. These
  // lines are parsed one by one below.
  ProcessResult r = Client(*sandbox_).Run(ListVpcs({"--all-pages", "--pageSize", "10", "--log", "--log-format", "json"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> events;
  std::vector<std::string> pages;
  for (const auto& line : SplitLines(r.err)) {
    json event = json::parse(line);
    events.push_back(event["event"]);
    // pageNo is compared as a string, "1", "2", "3", because that is how the log shows the request
    // parameter.
    if (event["event"] == "http_request") pages.push_back(event["request"]["pageNo"]);
  }
  // Three http_request events, one per page, come before the single cli_command event that closes
  // the command.
  EXPECT_EQ(events, (std::vector<std::string>{"http_request", "http_request", "http_request", "cli_command"}));
  EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(AllPagesTest, MaxItemsKeepsTheFirstN) {
  ASSERT_NE(sandbox_, nullptr);
  std::vector<std::string> seeded = Seeded();
  size_t before = Requests(*sandbox_, "/v4/vpc/list");
  // Page 1 brings 10 items and page 2 brings the total to 20, which reaches 12. Paging stops there
  // and the list is cut to the first 12, so 2 requests are expected rather than 3.
  json merged = Client(*sandbox_).Call(ListVpcs({"--all-pages", "--pageSize", "10", "--max-items", "12"}));
  EXPECT_EQ(Ids(merged["returnObj"]["results"]), std::vector<std::string>(seeded.begin(), seeded.begin() + 12));
  EXPECT_EQ(merged["returnObj"]["currentCount"], 12);
  EXPECT_EQ(Requests(*sandbox_, "/v4/vpc/list") - before, 2u) << "no page after the twelfth item";
}

TEST_F(AllPagesTest, QueryAndTableSeeTheMergedList) {
  ASSERT_NE(sandbox_, nullptr);
  std::vector<std::string> seeded = Seeded();
  Client client(*sandbox_);
  json ids = client.Call(ListVpcs({"--all-pages", "--pageSize", "10", "--cli-query", "returnObj.results[].vpcID"}));
  EXPECT_EQ(ids.get<std::vector<std::string>>(), seeded);
  json count = client.Call(ListVpcs({"--all-pages", "--pageSize", "10", "--cli-query", "length(returnObj.results)"}));
  EXPECT_EQ(count, 25) << "the query runs once, over the merged answer";

  // Output is 25 rows plus a header line and a dashed rule line, which is why 27 lines are
  // expected.
  ProcessResult table = client.Run(ListVpcs({"--all-pages", "--pageSize", "10", "-o", "table", "--cli-query",
                                             "returnObj.results[].{id: vpcID, status: status}"}));
  ASSERT_EQ(table.exit_code, 0) << table.err;
  std::vector<std::string> lines = SplitLines(table.out);
  ASSERT_EQ(lines.size(), 27u) << table.out;
  EXPECT_EQ(lines[0].substr(0, 2), "id");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 6), "status");
  EXPECT_EQ(lines[1].substr(0, 2), "--");
  for (size_t i = 0; i < seeded.size(); ++i) {
    // rfind(x, 0) == 0 is a starts-with test. Each row must begin with the seeded ID followed by
    // the two-space column gap, in the same order as Seeded().
    EXPECT_EQ(lines[i + 2].rfind(seeded[i] + "  ", 0), 0u) << lines[i + 2];
  }
}

TEST_F(AllPagesTest, AFailingPageFailsTheCommandWithItsNumber) {
  ASSERT_NE(sandbox_, nullptr);
  // The busy key makes the very first page fail. Nothing may reach standard output, and the single
  // error line must name page 1.
  ProcessResult r = Client(*sandbox_, "AKBUSY", "sk-busy").Run(ListVpcs({"--all-pages", "--pageSize", "10"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  const std::string prefix = "错误: 第 1 页: API 请求失败: status(503) body: ";
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// The program with its error stream on a pseudo-terminal and its standard
// output in a file: what the terminal showed, and the output.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const Env& env, const TempDir& dir) {
  // The output file sits inside dir, so it is removed together with the TempDir the caller owns.
  return testkit::RunOnTerminal(CliProgram(), args, env, dir.path() / "terminal-run.out");
}

TEST_F(AllPagesTest, OnATerminalAProgressLineCountsAndIsErased) {
  ASSERT_NE(sandbox_, nullptr);
  Client client(*sandbox_);
  TempDir dir;
  TerminalRun run = RunOnTerminal(ListVpcs({"--all-pages", "--pageSize", "10"}), client.env(), dir);
  ASSERT_EQ(run.exit_code, 0) << run.terminal;
  // "\r\033[K" returns to the start of the row and erases it, so each progress line replaces the
  // last. The counts are cumulative (10, 20, 25), and a final erase leaves the row blank.
  EXPECT_EQ(run.terminal,
            "\r\033[K第 1 页，已获取 10 条\r\033[K第 2 页，已获取 20 条\r\033[K第 3 页，已获取 25 条\r\033[K");
  EXPECT_EQ(json::parse(run.out)["returnObj"]["currentCount"], 25);
}

TEST_F(AllPagesTest, OnATerminalLogLinesStartOnAnErasedRow) {
  ASSERT_NE(sandbox_, nullptr);
  Client client(*sandbox_);
  TempDir dir;
  TerminalRun run = RunOnTerminal(ListVpcs({"--all-pages", "--pageSize", "10", "--log", "--log-format", "json"}),
                                  client.env(), dir);
  ASSERT_EQ(run.exit_code, 0) << run.terminal;
  size_t lines = 0;
  // Each "{\"" is taken as the start of a JSON log line. It must follow either the 4-byte erase
  // sequence (\r, ESC, '[', 'K') or a newline. After each check, the scan jumps to that line's
  // newline and the loop's at + 1 resumes just past it.
  for (size_t at = run.terminal.find("{\""); at != std::string::npos; at = run.terminal.find("{\"", at + 1)) {
    bool erased = at >= 4 && run.terminal.compare(at - 4, 4, "\r\033[K") == 0;
    bool fresh = at == 0 || run.terminal[at - 1] == '\n';
    EXPECT_TRUE(erased || fresh) << "a log line glued to the progress line: " << run.terminal;
    at = run.terminal.find('\n', at);
    if (at == std::string::npos) break;
    ++lines;
  }
  // Four lines are expected: three http_request events and the closing cli_command.
  EXPECT_EQ(lines, 4u) << "three pages and the command: " << run.terminal;
  EXPECT_NE(run.terminal.find("第 2 页，已获取 20 条"), std::string::npos) << run.terminal;
}

TEST_F(AllPagesTest, AnActionThatIsNotPagedIsRefusedBeforeAnyRequest) {
  ASSERT_NE(sandbox_, nullptr);
  // The whole request log is counted, not just one path, so any request at all would show up as a
  // change.
  size_t before = SplitLines(sandbox_->RequestLog()).size();
  ProcessResult r = Client(*sandbox_).Run({"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", "v", "--all-pages"});
  EXPECT_EQ(r.exit_code, 1);
  // The refusal is decided from the action's parameters before anything is sent, as the unchanged
  // log size shows.
  EXPECT_EQ(r.err, "错误: qnet DescribeVpcAttribute 不是分页接口（没有 pageNo 和 pageSize 参数），不能使用 --all-pages\n");
  EXPECT_EQ(SplitLines(sandbox_->RequestLog()).size(), before);
}

// --- Waiting ----------------------------------------------------------------------------

std::vector<std::string> ShowVpc(const std::string& id, std::vector<std::string> more) {
  std::vector<std::string> args = {"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", id};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(WaitTest, SeesCreatingBecomeRunning) {
  // With --settle the new VPC first reports a status other than running, as this test's request
  // count shows. The wait then has to poll more than once.
  auto sandbox = StartSandbox({"--settle", "2"});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  std::string id = client.CreateVpc("waited");
  ASSERT_FALSE(id.empty());
  // Polling every 200ms with a two-minute ceiling leaves ample room for the status to change.
  ProcessResult r = client.Run(ShowVpc(id, {"--wait-until", "returnObj.status == 'running'", "--wait-interval",
                                            "200ms", "--wait-timeout", "2m"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  json answer = json::parse(r.out);
  EXPECT_EQ(answer["returnObj"]["status"], "running");
  EXPECT_EQ(answer["returnObj"]["vpcID"], id);
  EXPECT_GE(Requests(*sandbox, "/v4/vpc/show"), 2u) << "the first calls found it still creating";
}

TEST(WaitTest, TimesOutWithExitCodeFourAndFailsWithThree) {
  // The large settle value keeps the VPC creating for the whole test, so every wait condition on
  // running stays unmet.
  auto sandbox = StartSandbox({"--settle", "600"});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  std::string id = client.CreateVpc("stuck");
  ASSERT_FALSE(id.empty());

  // At 100ms intervals within 1s the condition is checked several times and never met, so the
  // command ends with exit code 4 and prints nothing on standard output.
  ProcessResult timeout = client.Run(ShowVpc(id, {"--wait-until", "returnObj.status == 'running'",
                                                  "--wait-interval", "100ms", "--wait-timeout", "1s"}));
  EXPECT_EQ(timeout.exit_code, 4) << timeout.err;
  EXPECT_EQ(timeout.out, "");
  size_t calls = Requests(*sandbox, "/v4/vpc/show");
  EXPECT_GE(calls, 2u);
  // The call count in the message equals the sandbox's count of show requests. This holds only
  // because this sandbox has had no other show calls before this point.
  EXPECT_EQ(timeout.err, "错误: 等待超时: 1s 内调用 " + std::to_string(calls) + " 次，--wait-until 条件仍未满足\n");

  TempDir dir;
  // A bare returnObj.status is a non-empty string and counts as met at once, while the literal
  // `false` never fails. The first call therefore succeeds and nothing is drawn on the terminal.
  TerminalRun watched = RunOnTerminal(ShowVpc(id, {"--wait-until", "returnObj.status", "--wait-fail", "`false`",
                                                   "--wait-interval", "100ms", "--wait-timeout", "1s"}),
                                      client.env(), dir);
  EXPECT_EQ(watched.exit_code, 0) << watched.terminal;
  EXPECT_EQ(watched.terminal, "") << "a wait met at the first call shows no status";
  watched = RunOnTerminal(ShowVpc(id, {"--wait-until", "returnObj.status == 'running'", "--wait-interval", "100ms",
                                       "--wait-timeout", "1s"}),
                          client.env(), dir);
  EXPECT_EQ(watched.exit_code, 4);
  // The first status line reports call 1 after 0s with the condition's current value, false, and
  // the next redraw starts with the same erase.
  EXPECT_EQ(watched.terminal.rfind("\r\033[K已等待 0s，第 1 次调用，当前值: false\r\033[K已等待 ", 0), 0u)
      << watched.terminal;
  const std::string last = "\r\033[K错误: 等待超时: 1s 内调用 ";
  EXPECT_NE(watched.terminal.find(last), std::string::npos) << "erased before the error line: " << watched.terminal;

  // The VPC is still creating, so --wait-fail is met on the first call and the command exits with
  // 3. The answer that met it is still printed through --cli-query.
  ProcessResult failed = client.Run(ShowVpc(id, {"--wait-until", "returnObj.status == 'running'", "--wait-fail",
                                                 "returnObj.status == 'creating'", "--cli-query", "returnObj.status"}));
  EXPECT_EQ(failed.exit_code, 3) << failed.err;
  EXPECT_EQ(failed.out, "\"creating\"\n") << "the answer that met --wait-fail, queried as usual";
  EXPECT_EQ(failed.err, "错误: 满足 --wait-fail 条件 \"returnObj.status == 'creating'\"（第 1 次调用）\n");
}

TEST(WaitTest, AServiceErrorEndsTheWait) {
  auto sandbox = StartSandbox({});
  ASSERT_NE(sandbox, nullptr);
  // No poll options are given. A 404 for the unknown ID ends the wait after exactly one call with
  // exit code 1.
  ProcessResult r = Client(*sandbox).Run(ShowVpc("vpc-missing", {"--wait-until", "returnObj.status == 'running'"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("错误: API 请求失败: status(404) body: ", 0), 0u) << r.err;
  EXPECT_EQ(Requests(*sandbox, "/v4/vpc/show"), 1u) << "a 404 is not retried";
}

// --- Waiting on a change -------------------------------------------------------------------

size_t VpcCount(const Client& client) {
  // totalCount comes back as a number. Anything else yields 0, alongside the failure Call has
  // already recorded.
  json count = client.Call(ListVpcs({"--pageSize", "50", "--cli-query", "returnObj.totalCount"}));
  return count.is_number() ? count.get<size_t>() : 0;
}

TEST(WaitOnChangeTest, CreateAndDeleteAreSentOnceAndWatchedUntilSettled) {
  auto sandbox = StartSandbox({"--settle", "1"});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  // --wait sends CreateVpc once and then polls the describe action. The printed answer is the last
  // describe answer, not the create answer.
  ProcessResult created = client.Run({"qnet", "CreateVpc", "--body", Client::CreateBody("watched").dump(), "--wait",
                                      "--wait-interval", "200ms", "--wait-timeout", "2m"});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  EXPECT_EQ(created.err, "");
  json shown = json::parse(created.out);
  EXPECT_EQ(shown["returnObj"]["status"], "running") << "the last describe answer, no longer creating";
  std::string id = shown["returnObj"]["vpcID"];
  EXPECT_EQ(Requests(*sandbox, "/v4/vpc/create"), 1u) << "the change is never repeated";
  EXPECT_GE(Requests(*sandbox, "/v4/vpc/show"), 2u) << "the first describe found it creating";
  EXPECT_EQ(VpcCount(client), 1u);

  // Deleting with --wait prints the delete call's own answer, and afterwards the VPC is gone, so
  // showing it returns 404.
  ProcessResult deleted = client.Run({"qnet", "DeleteVpc", "--regionID", "r1", "--vpcID", id, "--wait",
                                      "--wait-interval", "200ms", "--wait-timeout", "2m"});
  ASSERT_EQ(deleted.exit_code, 0) << deleted.err;
  EXPECT_EQ(json::parse(deleted.out)["statusCode"], 800) << "a deletion prints its own answer";
  EXPECT_EQ(Requests(*sandbox, "/v4/vpc/delete"), 1u);
  ProcessResult gone = client.Run(ShowVpc(id, {}));
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.err.rfind("错误: API 请求失败: status(404) body: ", 0), 0u) << gone.err;
}

TEST(WaitOnChangeTest, ConditionsThatWouldRepeatAChangeAreRefusedBeforeSending) {
  auto sandbox = StartSandbox({});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  // flag is a std::string copy so it can be concatenated into the expected message. Both condition
  // flags would re-send a change on every poll, so both are refused for CreateVpc.
  for (std::string flag : {"--wait-until", "--wait-fail"}) {
    ProcessResult r = client.Run({"qnet", "CreateVpc", "--body", Client::CreateBody("twice").dump(), flag,
                                  "returnObj.status == 'running'"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "错误: qnet CreateVpc 会修改资源，" + flag +
                         " 会重复发送它；请改用 --wait（只发送一次，再轮询 DescribeVpcAttribute）\n");
  }
  // --wait belongs only to changing actions, so a list action is refused. The empty request log
  // then proves that none of the four commands sent anything.
  ProcessResult read = client.Run({"qnet", "DescribeVpcs", "--regionID", "r1", "--wait"});
  EXPECT_EQ(read.exit_code, 1);
  EXPECT_NE(read.err.find("不能使用 --wait"), std::string::npos) << read.err;
  EXPECT_EQ(SplitLines(sandbox->RequestLog()).size(), 0u) << sandbox->RequestLog();
}

TEST(PagingCapTest, APageSizeAboveTheServersCapStillGathersEveryItem) {
  auto sandbox = StartSandbox({"--seed", "60"});
  ASSERT_NE(sandbox, nullptr);
  // The requested page size of 100 is above what the server returns per page. If a page shorter
  // than 100 ended the walk, only 50 items would come back; the test expects 60 over 2 requests.
  ProcessResult r = Client(*sandbox).Run(ListVpcs({"--all-pages", "--pageSize", "100", "--cli-query",
                                                   "length(returnObj.results)"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "60\n") << "the server answers 50 a page and says there are 2 pages";
  EXPECT_EQ(Requests(*sandbox, "/v4/vpc/list"), 2u);
}

// --- Input from files and the dry run ------------------------------------------------------

// "@PATH", the form that names a file.
std::string At(const std::filesystem::path& path) {
  std::string value = "@";
  value += path.string();
  return value;
}

// A FIFO whose writer, a thread of its own, hands text to the first reader.
class Fifo {
 public:
  Fifo(std::string path, std::string text) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    // The lambda captures this to use path_, so the Fifo must outlive the thread; the destructor's
    // join guarantees that.
    writer_ = std::thread([this, text = std::move(text)] {
      int fd = ::open(path_.c_str(), O_WRONLY);
      if (fd < 0) return;
      EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(fd);
    });
  }
  // A reader that never came must not leave the writer waiting.
  ~Fifo() {
    // A non-blocking read open succeeds even with no writer, and it releases a writer still
    // blocked in open. The short text then fits the pipe buffer, so the write returns too. Joining
    // before this open could hang forever when no reader came.
    int unblock = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    writer_.join();
    if (unblock >= 0) ::close(unblock);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::thread writer_;
};

TEST(FileInputTest, BodiesFromAFileAndFromStandardInput) {
  auto sandbox = StartSandbox({});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  std::filesystem::path file = client.home() / "vpc.json";
  // The file holds indented JSON with a trailing newline, so reading from a file must accept
  // surrounding whitespace.
  WriteFile(file, Client::CreateBody("from-file").dump(2) + "\n");
  ProcessResult fromFile = client.Run({"qnet", "CreateVpc", "--body", At(file), "--cli-query", "returnObj.vpcID"});
  ASSERT_EQ(fromFile.exit_code, 0) << fromFile.err;
  std::string id = json::parse(fromFile.out);
  EXPECT_EQ(client.Call(ShowVpc(id, {"--cli-query", "returnObj.name"})), "from-file");

  // "@-" reads the body from standard input. The separate --name flag must lose to the name inside
  // the body.
  ProcessResult piped = client.Run({"qnet", "CreateVpc", "--body", "@-", "--name", "flag-name", "--cli-query",
                                    "returnObj.vpcID"},
                                   Client::CreateBody("from-stdin").dump());
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  std::string piped_id = json::parse(piped.out);
  EXPECT_EQ(client.Call(ShowVpc(piped_id, {"--cli-query", "returnObj.name"})), "from-stdin") << "--body wins over a flag";

  WriteFile(client.home() / "ports.json", "[443, 8443]");
  // --dry-run prints the request without sending it. The compact "\"ports\":[80]" in that output
  // shows the body's value was kept over the file given to --ports.
  ProcessResult ports = client.Run({"qnet", "CreateVpc", "--body", Client::CreateBody("ports").dump(), "--ports",
                                    At(client.home() / "ports.json"), "--dry-run"});
  ASSERT_EQ(ports.exit_code, 0) << ports.err;
  EXPECT_NE(ports.out.find("\"ports\":[80]"), std::string::npos) << "--body still wins: " << ports.out;
}

TEST(FileInputTest, FileErrorsNameTheFile) {
  auto sandbox = StartSandbox({});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  std::string missing = (client.home() / "missing.json").string();
  std::string latin1 = (client.home() / "latin1.json").string();
  std::string cut = (client.home() / "cut.json").string();
  std::string list = (client.home() / "list.json").string();
  // The byte \xe9 is the 13th byte of the file (counting {, ", n, a, m, e, ", :, ", c, a, f from 1
  // to 12), which is the position the expected message names.
  WriteFile(latin1, "{\"name\":\"caf\xe9\"}");
  WriteFile(cut, "{\"name\":");
  WriteFile(list, "[1]");
  // The FIFO delivers a truncated object and then closes, so a reader of a non-regular file sees
  // end of input after 8 bytes. fifo is declared before the cases so it outlives the loop.
  Fifo fifo((client.home() / "cut.fifo").string(), "{\"name\":");
  // Each case is the extra arguments, the standard input and the exact expected standard error.
  // The last case applies a file read to an ordinary parameter rather than to --body.
  struct Case {
    std::vector<std::string> args;
    std::string input, err;
  } cases[] = {
      {{"--body", "@" + missing}, "", "错误: 读取 " + missing + " 失败: No such file or directory\n"},
      {{"--body", "@" + latin1}, "", "错误: body 参数 JSON 解析失败: " + latin1 + ": 不是 UTF-8 文本（第 13 字节）\n"},
      {{"--body", "@" + cut}, "", "错误: body 参数 JSON 解析失败: " + cut + ": unexpected end of JSON input\n"},
      {{"--body", "@" + list}, "", "错误: body 参数 JSON 解析失败: " + list +
                                        ": json: cannot unmarshal a value that is not an object into the parameter map\n"},
      {{"--body", "@-"}, "{", "错误: body 参数 JSON 解析失败: 标准输入: unexpected end of JSON input\n"},
      {{"--body", "@/dev/zero"}, "", "错误: 读取 /dev/zero 失败: 内容超过 16 MiB\n"},
      {{"--body", "@" + fifo.path()}, "", "错误: body 参数 JSON 解析失败: " + fifo.path() + ": unexpected end of JSON input\n"},
      {{"--ports", "@" + cut, "--regionID", "r1"}, "", "错误: 参数 \"ports\" 的 JSON 格式错误：" + cut + ": unexpected end of JSON input\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"qnet", "CreateVpc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = client.Run(args, c.input);
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // None of the failing cases may reach the sandbox.
  EXPECT_EQ(Requests(*sandbox, "/v4/vpc/create"), 0u);
}

TEST(DryRunTest, ReachesNothingAndItsCurlLineIsAnswered) {
  auto sandbox = StartSandbox({});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  // Plain --dry-run redacts the authorization header, while the unsafe variant shows the signed
  // header with the access key. The secret itself must appear in neither.
  for (std::string flag : {"--dry-run", "--dry-run=unsafe-show-signature"}) {
    ProcessResult r = client.Run({"qnet", "CreateVpc", "--body", Client::CreateBody("it's dry").dump(), flag,
                                  "--log", "--log-format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("curl -X POST 'https://qnetwork-global." + sandbox->exports().at("QELVO_API_DOMAIN") +
                              "/v4/vpc/create' ",
                          0),
              0u)
        << r.out;
    bool shown = flag != "--dry-run";
    EXPECT_EQ(r.out.find("-H 'Gwx-Authorization: <redacted>'") != std::string::npos, !shown) << r.out;
    EXPECT_EQ(r.out.find("-H 'Gwx-Authorization: AKFLOW Headers=") != std::string::npos, shown) << r.out;
    EXPECT_EQ(r.out.find("sk-flow"), std::string::npos);
    // No http_request event may be logged, because nothing was exchanged.
    EXPECT_EQ(r.err.find("http_request"), std::string::npos) << "nothing was exchanged: " << r.err;
  }
  EXPECT_EQ(SplitLines(sandbox->RequestLog()).size(), 0u) << sandbox->RequestLog();

  ProcessResult dry = client.Run({"qnet", "CreateVpc", "--body", Client::CreateBody("it's dry").dump(),
                                  "--dry-run=unsafe-show-signature"});
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  // Only the first output line, the curl command, is taken and run through /bin/sh with the
  // client's environment, so curl is found on the same fixed PATH.
  std::string line = dry.out.substr(0, dry.out.find('\n'));
  // The body's name contains a single quote. Creating the VPC with the exact name shows the
  // printed line's shell quoting delivers the body unchanged.
  ProcessResult curl = RunProcess("/bin/sh", {"-c", line + " --silent --show-error"}, client.env());
  ASSERT_EQ(curl.exit_code, 0) << curl.err;
  json answer = json::parse(curl.out);
  EXPECT_EQ(answer["statusCode"], 800) << curl.out;
  std::string id = answer["returnObj"]["vpcID"];
  EXPECT_EQ(client.Call(ShowVpc(id, {"--cli-query", "returnObj.name"})), "it's dry") << "the body went out as printed";
  // Exactly one create arrives, the one sent by curl; neither dry run reached the sandbox.
  EXPECT_EQ(Requests(*sandbox, "/v4/vpc/create"), 1u);
}

}  // namespace
}  // namespace qelvo::e2e
