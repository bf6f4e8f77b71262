// The workflow flags through the whole command shell, in-process, on the
// fixture catalogue. Nothing here may reach a gateway: the API domain points
// at a closed port, so a request that went out would fail as such.
#include "cmd/workflow_flags.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmd/root.h"
#include "pkg/commands/command_table_build.h"
#include "pkg/commands/testdata/workflow_fixture.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::cmd {
namespace {

// The exit code and the two output streams of one in-process run.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class WorkflowShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HOME points into a fresh temporary directory, so no configuration of the host user is read.
    setenv("HOME", home_.c_str(), 1);
    // Unset so that the host's logging, output or CA settings cannot change the expected text.
    for (const char* v : {"QELVO_LOG", "QELVO_LOG_FILE", "QELVO_LOG_FORMAT", "QELVO_OUTPUT", "QELVO_CA_BUNDLE"}) {
      unsetenv(v);
    }
    // Fixed credentials; the dry-run test checks that the secret never appears in its output.
    setenv("QELVO_AK", "AKTEST", 1);
    setenv("QELVO_SK", "SKTEST", 1);
    setenv("QELVO_API_DOMAIN", "localhost:1", 1);
  }
  void TearDown() override {
    // HOME is left as it is; SetUp sets it again before each test.
    for (const char* v : {"QELVO_AK", "QELVO_SK", "QELVO_API_DOMAIN"}) unsetenv(v);
  }

  Outcome Run(std::vector<std::string> args) {
    // Built from the fixture once per process, serialized and loaded back, so the tests use the
    // same loading path as a stored table.
    static const catalogue::FS files = catalogue::FS::FromFiles(commands::testing::WorkflowFixtureFiles());
    static const std::string bytes = commands::SerializeCommandTable(commands::BuildCommandTable(files));
    static const CommandTable table = std::move(commands::LoadCommandTable(bytes).value());
    std::ostringstream out, err;
    int code = Execute(Catalogue{&files, &table}, std::move(args), out, err);
    std::string errors = err.str();
    // The fixture's broken document warns at every start.
    while (errors.rfind("[WARN]", 0) == 0) errors.erase(0, errors.find('\n') + 1);
    return {code, out.str(), errors};
  }

  testkit::TempDir scratch_;
  // Declared after scratch_, so it is initialized from a directory that already exists.
  std::filesystem::path home_ = scratch_.path();
};

// A paged read-only action with its required region.
const std::vector<std::string> kItems = {"demo", "DescribeItems", "--regionID", "r1"};

std::vector<std::string> Items(std::vector<std::string> more) {
  std::vector<std::string> args = kItems;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The fixture's changing action, with its required parameters.
std::vector<std::string> Create(std::vector<std::string> more) {
  // The body fills CreateItem's required parameters, so that only the flag under test can make the
  // run fail.
  std::vector<std::string> args = {"demo", "CreateItem", "--regionID", "r1", "--body", R"({"name":"a","tags":[]})"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Each case must exit with 1, its exact message and no standard output; a request sent to the
// closed port would give an API error instead.
TEST_F(WorkflowShellTest, MisusedFlagsFailBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {Items({"--max-items", "3"}), "错误: --max-items 只能与 --all-pages 一起使用\n"},
      {Items({"--all-pages", "--max-items", "0"}), "错误: --max-items 必须是正整数，而不是 0\n"},
      {Items({"--wait-fail", "x"}), "错误: --wait-fail 只能与 --wait-until 一起使用\n"},
      {Items({"--wait-timeout", "1m"}), "错误: --wait-timeout 只能与 --wait-until 一起使用\n"},
      {Items({"--wait-until", "a", "--wait-timeout", "0s"}), "错误: --wait-timeout 必须大于 0，而不是 \"0s\"\n"},
      {Items({"--wait-until", "a", "--wait-interval", "5"}),
       "错误: --wait-interval 的取值无效: time: missing unit in duration \"5\"\n"},
      {Items({"--wait-until", "a", "--wait-timeout", std::string(400, '9') + "s"}),
       "错误: --wait-timeout 的取值无效: time: invalid duration \"" + std::string(400, '9') + "s\"\n"},
      {Items({"--wait-until", "a", "--wait-interval", "-1s"}), "错误: --wait-interval 必须大于 0，而不是 \"-1s\"\n"},
      {Items({"--wait-until", " "}), "错误: JMESPath 表达式错误: --wait-until 的表达式为空\n"},
      {Items({"--wait-until", "a", "--wait-fail", "\t"}), "错误: JMESPath 表达式错误: --wait-fail 的表达式为空\n"},
      {Items({"--wait"}), "错误: demo DescribeItems 不能使用 --wait：只有修改资源、且同一产品中有对应 Describe<X>Attribute 操作的操作可以等待\n"},
      {Create({"--wait-until", "a"}),
       "错误: demo CreateItem 会修改资源，--wait-until 会重复发送它；它也不能使用 --wait（没有对应的 Describe…Attribute 操作），请对查询操作使用 --wait-until\n"},
      {Create({"--wait-fail", "a"}),
       "错误: demo CreateItem 会修改资源，--wait-fail 会重复发送它；它也不能使用 --wait（没有对应的 Describe…Attribute 操作），请对查询操作使用 --wait-fail\n"},
      {Items({"--dry-run=maybe"}), "错误: --dry-run 的取值只能省略或为 unsafe-show-signature，而不是 \"maybe\"\n"},
      {{"demo", "Plain", "--all-pages"}, "错误: demo Plain 不是分页接口（没有 pageNo 和 pageSize 参数），不能使用 --all-pages\n"},
      {Items({"--body", "@/nonexistent/qelvo-body.json"}),
       "错误: 读取 /nonexistent/qelvo-body.json 失败: No such file or directory\n"},
      {Items({"--filter", "@/nonexistent/qelvo-filter.json"}),
       "错误: 读取 /nonexistent/qelvo-filter.json 失败: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.code, 1) << c.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(WorkflowShellTest, ExpressionsAreCheckedBeforeTheFirstCall) {
  // A malformed --wait-until, a malformed --wait-fail, and a malformed global query under
  // --all-pages must each be caught when compiled.
  for (auto more : std::vector<std::vector<std::string>>{{"--wait-until", "a["},
                                                         {"--wait-until", "a", "--wait-fail", "b[?"},
                                                         {"--all-pages", "--cli-query", "x["}}) {
    Outcome o = Run(Items(more));
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err.rfind("错误: JMESPath 表达式错误: ", 0), 0u) << o.err << " (no API error: nothing was sent)";
    // Exactly one newline, at the end: a single error line with no API error after it.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  }
}

TEST_F(WorkflowShellTest, DryRunPrintsTheSignedRequestAndSendsNothing) {
  Outcome o = Run(Items({"--dry-run"}));
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // Plain --dry-run shows the authorization header redacted; only the prefix is compared, because
  // the date header changes on every run.
  EXPECT_EQ(o.out.rfind("curl -X GET 'https://demo-global.localhost:1/v1/items?regionID=r1' -H 'Gwx-Authorization: <redacted>' -H 'Gwx-Date: ", 0), 0u)
      << o.out;
  EXPECT_EQ(o.out.find("SKTEST"), std::string::npos);
  EXPECT_EQ(o.out.back(), '\n');

  // With every page and a wait, a dry run still prints one request: the first page, pageNo=1 with
  // the user's pageSize.
  Outcome shown = Run(Items({"--all-pages", "--pageSize", "5", "--wait-until", "a", "--dry-run=unsafe-show-signature"}));
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.out.find("/v1/items?pageNo=1&pageSize=5&regionID=r1'"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("-H 'Gwx-Authorization: AKTEST Headers=qelvo-gwx-request-id;gwx-date Signature="),
            std::string::npos)
      << shown.out;
  EXPECT_EQ(shown.out.find('\n'), shown.out.size() - 1) << "one request, even with every page and a wait";
}

TEST_F(WorkflowShellTest, AComplexQueryParameterFromAFileGoesOutCompact) {
  std::string path = (home_ / "filter.json").string();
  {
    // Pretty-printed JSON with an ampersand; the request must carry it compact and
    // percent-encoded.
    std::ofstream(path) << "{\n  \"name\": \"a&b\"\n}\n";
  }
  Outcome o = Run(Items({"--filter", "@" + path, "--dry-run"}));
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("/v1/items?filter=%7B%22name%22%3A%22a%26b%22%7D&regionID=r1'"), std::string::npos) << o.out;

  {
    // Truncated JSON, so that the parse error names the file.
    std::ofstream(path) << "{\"name\":";
  }
  Outcome bad = Run(Items({"--filter", "@" + path, "--dry-run"}));
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "错误: 参数 \"filter\" 的 JSON 格式错误：" + path + ": unexpected end of JSON input\n");
}

TEST_F(WorkflowShellTest, WithoutWorkflowFlagsTheCallGoesOutAsBefore) {
  // --dry-run=false is accepted but turns nothing on, so the call goes to the closed port and
  // fails as an API error.
  Outcome o = Run(Items({"--dry-run=false"}));
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err.rfind("错误: API 请求失败: ", 0), 0u) << o.err;
}

TEST_F(WorkflowShellTest, AParameterNamedLikeAWorkflowFlagKeepsItsName) {
  Outcome help = Run({"demo", "Plain", "--help"});
  // In the fixture Plain has a parameter named dry-run, so help lists it as a string parameter
  // with its own description and without the dry-run value.
  EXPECT_NE(help.out.find("      --dry-run string           可用区\n"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("unsafe-show-signature"), std::string::npos);
  EXPECT_NE(help.out.find("--wait-until"), std::string::npos) << "the other workflow flags stay";
  EXPECT_EQ(help.out.find("--all-pages"), std::string::npos) << "shown on paged actions only";

  // z1 is the parameter's value, so the call is really sent and fails.
  Outcome call = Run({"demo", "Plain", "--dry-run", "z1"});
  EXPECT_EQ(call.code, 1);
  EXPECT_EQ(call.out, "") << "no dry run: the parameter was sent";
  EXPECT_EQ(call.err.rfind("错误: API 请求失败: ", 0), 0u) << call.err;
}

TEST_F(WorkflowShellTest, HelpShowsOnlyTheFlagsThatWorkThere) {
  Outcome list = Run({"demo", "DescribeItems", "--help"});
  EXPECT_NE(list.out.find("      --all-pages "), std::string::npos) << list.out;
  // DescribeItems is read-only, so --wait has nothing to watch and stays hidden.
  EXPECT_EQ(list.out.find("      --wait "), std::string::npos) << "a read-only action has nothing to wait on";
  Outcome create = Run({"demo", "CreateItem", "--help"});
  // CreateItem is not paged and has no describe action, so the paging flags, --wait and the
  // expression flags are all hidden, while --dry-run stays.
  for (const char* hidden : {"--all-pages", "--max-items", "--wait ", "--wait-until", "--wait-fail"}) {
    EXPECT_EQ(create.out.find(hidden), std::string::npos) << hidden << "\n" << create.out;
  }
  EXPECT_NE(create.out.find("--dry-run"), std::string::npos);
}

TEST_F(WorkflowShellTest, HelpAndCompletionOfferTheFlags) {
  Outcome help = Run({"demo", "DescribeItems", "--help"});
  for (const char* line : {"      --all-pages ", "      --dry-run[=unsafe-show-signature] ", "      --max-items N ",
                           "      --wait-fail expr ", "      --wait-interval duration ",
                           "      --wait-timeout duration ", "      --wait-until expr "}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
  }
  EXPECT_NE(help.out.find("(default \"10m\")"), std::string::npos);

  // Completion lists each matching flag followed by a tab and its description.
  Outcome complete = Run({"__complete", "demo", "DescribeItems", "--wait-"});
  // Some candidates must come before the directive line that starts with a colon.
  EXPECT_EQ(complete.out.substr(0, complete.out.find("\n:")).size() > 0, true);
  for (const char* flag : {"--wait-fail\t", "--wait-interval\t", "--wait-timeout\t", "--wait-until\t"}) {
    EXPECT_NE(complete.out.find(flag), std::string::npos) << flag << complete.out;
  }
  // Every shell's script asks for the flags as above.
  Outcome flags = Run({"__complete", "demo", "DescribeItems", "--"});
  for (const char* flag : {"--all-pages\t", "--max-items\t", "--dry-run\t", "--wait-until\t"}) {
    EXPECT_NE(flags.out.find(flag), std::string::npos) << flag << flags.out;
  }
}

}  // namespace
}  // namespace qelvo::cmd
