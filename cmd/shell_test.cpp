// The command shell run in-process on a small fixture catalogue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cmd/root.h"
#include "pkg/commands/command_table_build.h"
#include "pkg/commands/testdata/fixture_catalogue.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::cmd {
namespace {

// The exit code and the text of both streams from one run.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class ShellTest : public ::testing::Test {
 protected:
  // HOME is pointed at the scratch directory and these variables are cleared, so no configuration
  // or environment of the machine running the tests can change the outcomes.
  void SetUp() override {
    setenv("HOME", home_.c_str(), 1);
    for (const char* v : {"QELVO_AK", "QELVO_SK", "QELVO_LOG", "QELVO_LOG_FILE",
                          "QELVO_LOG_FORMAT", "QELVO_OUTPUT"}) {
      unsetenv(v);
    }
  }

  Outcome Run(std::vector<std::string> args) {
    // Statics, built once for all tests; Catalogue holds only pointers to them, so they must
    // outlive every Execute.
    static const catalogue::FS files = catalogue::FS::FromFiles(commands::testing::FixtureFiles());
    // Through the serialised form, as the program reads its embedded table.
    static const std::string bytes = commands::SerializeCommandTable(commands::BuildCommandTable(files));
    // Built, serialised and loaded again, so the tests exercise the same loading path as the
    // embedded table.
    static const CommandTable table = std::move(commands::LoadCommandTable(bytes).value());
    std::ostringstream out, err;
    // Execute, not ExecuteOnce, so every run gets a new root and invocation.
    int code = Execute(Catalogue{&files, &table}, std::move(args), out, err);
    return {code, out.str(), err.str()};
  }

  testkit::TempDir scratch_;
  // Relies on scratch_ being declared first, since members are initialised in declaration order.
  std::filesystem::path home_ = scratch_.path();
};

// The fixture's Broken action has a document that fails to parse, so every run starts with this
// warning.
constexpr char kBrokenWarning[] = "[WARN] 解析参数文档失败(demo Broken)，仅支持 --body 传参: ";

// Removes each "[WARN]" line up to and including its newline (or to the end when none follows), so
// exact comparisons see only the error line.
std::string AfterWarnings(const std::string& err) {
  std::string rest = err;
  size_t pos;
  while ((pos = rest.find("[WARN]")) != std::string::npos) {
    size_t end = rest.find('\n', pos);
    rest.erase(pos, end == std::string::npos ? std::string::npos : end - pos + 1);
  }
  return rest;
}

// A suggestion appears only for a word close to a command name: "de" gets demo, "zz" gets nothing.
TEST_F(ShellTest, ErrorsReachTheUserOnceWithExitCodeOne) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"nosuch"}, "错误: unknown command \"nosuch\" for \"qelvo-cli\"\n"},
      {{"de", "--xyz"},
       "错误: unknown command \"de\" for \"qelvo-cli\"\nDid you mean this?\n\tdemo\n"},
      {{"zz", "--xyz"}, "错误: unknown command \"zz\" for \"qelvo-cli\"\n"},
      {{"--xyz"}, "错误: unknown flag: --xyz\n"},
      {{"completion"}, "错误: accepts 1 arg(s), received 0\n"},
      {{"completion", "bash", "zsh"}, "错误: accepts 1 arg(s), received 2\n"},
      {{"completion", "tcsh"}, "错误: invalid argument \"tcsh\" for \"qelvo-cli completion\"\n"},
      {{"demo", "Nope"}, "错误: unknown command \"Nope\" for \"qelvo-cli demo\"\n"},
      {{"demo", "Plain", "--nope"}, "错误: unknown flag: --nope\n"},
      {{"demo", "Plain", "stray", "--nope"},
       "错误: unknown command \"stray\" for \"qelvo-cli demo Plain\"\n"},
  };
  for (const auto& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.code, 1) << c.args[0];
    EXPECT_EQ(AfterWarnings(o.err), c.want);
  }
}

TEST_F(ShellTest, VersionAndHelpSucceed) {
  Outcome v = Run({"version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "qelvo-cli 0.1.0\n");

  // No words, --help and -h all give the root's help, exit 0 and list the demo product.
  for (auto args : std::vector<std::vector<std::string>>{{}, {"--help"}, {"-h"}}) {
    Outcome o = Run(args);
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(o.out.find("Qelvo命令行工具 (QELVO CLI) - 基于QelvoOpenAPI的命令行客户端"), std::string::npos);
    EXPECT_NE(o.out.find("  demo "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Use \"qelvo-cli [command] --help\" for more information about a command."),
              std::string::npos);
  }
}

// The warning sits at offset 0 and occurs once. Broken still appears in the product's list, and
// its help shows only --help because no parameter flags were defined.
TEST_F(ShellTest, DocumentFailureWarnsAtEveryStartAndKeepsTheAction) {
  Outcome o = Run({"version"});
  EXPECT_EQ(o.err.find(kBrokenWarning), 0u) << o.err;
  EXPECT_EQ(o.err.find(kBrokenWarning, 1), std::string::npos) << "exactly one warning";

  Outcome product = Run({"demo", "--help"});
  EXPECT_NE(product.out.find("执行 demo Broken 操作"), std::string::npos) << product.out;

  Outcome help = Run({"demo", "Broken", "--help"});
  EXPECT_EQ(help.code, 0);
  size_t flags = help.out.find("\nFlags:\n"), global = help.out.find("\nGlobal Flags:\n");
  ASSERT_NE(global, std::string::npos) << help.out;
  EXPECT_EQ(help.out.substr(flags, global - flags),
            "\nFlags:\n  -h, --help   help for Broken\n")
      << "no parameter flags";
}

// Actions are listed in name order. Plain's short text comes from kActionShort, while the blank
// product's long text is filled with its code "blank".
TEST_F(ShellTest, ProductCommandsListTheirActions) {
  Outcome demo = Run({"demo"});
  EXPECT_EQ(demo.code, 0);
  EXPECT_EQ(demo.out.find("管理Qelvo 演示服务 产品"), 0u) << demo.out;
  size_t broken = demo.out.find("  Broken"), create = demo.out.find("  CreateItem"),
         describe = demo.out.find("  DescribeItems"), plain = demo.out.find("  Plain");
  ASSERT_NE(plain, std::string::npos) << demo.out;
  EXPECT_LT(broken, create);
  EXPECT_LT(create, describe);
  EXPECT_LT(describe, plain);
  EXPECT_NE(demo.out.find("执行 demo Plain 操作"), std::string::npos) << "empty cname";
  EXPECT_NE(demo.out.find("创建条目"), std::string::npos);

  Outcome blank = Run({"blank", "--help"});
  EXPECT_EQ(blank.out.find("管理Qelvo blank 产品"), 0u) << blank.out;
  Outcome root = Run({});
  EXPECT_NE(root.out.find("blank"), std::string::npos);

  Outcome other = Run({"other", "DescribeItems", "--help"});
  EXPECT_NE(other.out.find("调用 API /v2/items 执行 other 的 DescribeItems 操作"), std::string::npos);
}

// The help keeps a line break inside a description, with the next line indented. Back quotes in a
// description name the flag's value ("--size sizeGB"). In the Complex Parameter tree, each nesting
// level is indented four more spaces than the last.
TEST_F(ShellTest, ActionHelpShowsFlagsTreeAndExample) {
  Outcome o = Run({"demo", "CreateItem", "--help"});
  EXPECT_EQ(o.code, 0);
  const std::string& h = o.out;
  EXPECT_EQ(h.find("调用 API /v1/item/create 执行 demo 的 CreateItem 操作"), 0u) << h;
  EXPECT_NE(h.find("--name string"), std::string::npos) << h;
  size_t name = h.find("(必填) 名称\n");
  ASSERT_NE(name, std::string::npos) << h;
  EXPECT_EQ(h.find("第二行 (示例: item-1)\n"), h.find_first_not_of(' ', name + std::string("(必填) 名称\n").size()))
      << "a line break in a description stays";
  EXPECT_NE(h.find("--count int"), std::string::npos);
  EXPECT_NE(h.find("--size sizeGB"), std::string::npos) << "back quotes name the value";
  EXPECT_NE(h.find("容量，单位见sizeGB"), std::string::npos);
  EXPECT_NE(h.find("--tags string"), std::string::npos);
  EXPECT_NE(h.find("(必填) [Array of Objects] 标签（输入Json字符串，内部结构参考Complex Parameter）"),
            std::string::npos);
  EXPECT_NE(h.find("[Map of String] 标记（输入Json字符串） (示例: {\"a\":\"b\"})"), std::string::npos);

  const std::string tree =
      "\nComplex Parameter:\n"
      "tags [Array of Objects](必填)\n"
      "  - key [String] (必填) 键\n"
      "  - meta [Object]\n"
      "      - owner [Object] 所有者\n"
      "          - id [String] (必填)\n";
  EXPECT_NE(h.find(tree), std::string::npos) << h;
  EXPECT_EQ(h.find("Response Example:"), std::string::npos);
  EXPECT_EQ(h.back(), '\n');
}

// The response example ends the help and keeps the document's indentation; the other product's
// example, which is not JSON, is printed as plain text.
TEST_F(ShellTest, ResponseExampleKeepsTheDocumentLayout) {
  Outcome o = Run({"demo", "DescribeItems", "-h"});
  const std::string example =
      "\n\nResponse Example:\n"
      "{\n"
      "    \"statusCode\": 800,\n"
      "    \"returnObj\": {\n"
      "      \"items\": []\n"
      "    }\n"
      "  }\n";
  ASSERT_GE(o.out.size(), example.size());
  EXPECT_EQ(o.out.substr(o.out.size() - example.size()), example) << o.out;
  EXPECT_EQ(o.out.find("Complex Parameter:"), std::string::npos);

  Outcome text = Run({"other", "DescribeItems", "--help"});
  EXPECT_NE(text.out.find("\nResponse Example:\n纯文本示例\n"), std::string::npos);
}

// Neither a plain action nor one with a blank example gains a Response Example or Complex
// Parameter section.
TEST_F(ShellTest, PlainActionsAndBlankExamplesKeepTheFrameworkHelp) {
  Outcome blank = Run({"blank", "ListThings", "--help"});
  EXPECT_EQ(blank.out.find("Response Example:"), std::string::npos);
  Outcome plain = Run({"demo", "Plain", "--help"});
  EXPECT_EQ(plain.out.find("Response Example:"), std::string::npos);
  EXPECT_EQ(plain.out.find("Complex Parameter:"), std::string::npos);
  EXPECT_NE(plain.out.find("--zone string"), std::string::npos);
}

// Every script calls "__complete" and names no actions; a "__complete" request for "--ta" on
// CreateItem returns "--tags".
TEST_F(ShellTest, CompletionScriptsAskTheProgram) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    Outcome o = Run({"completion", shell});
    EXPECT_EQ(o.code, 0) << shell;
    EXPECT_NE(o.out.find("__complete"), std::string::npos) << shell;
    EXPECT_EQ(o.out.find("CreateItem"), std::string::npos) << shell << ": the program names the commands";
  }
  Outcome request = Run({"__complete", "demo", "CreateItem", "--ta"});
  EXPECT_NE(request.out.find("--tags"), std::string::npos) << request.out;
}

TEST(UnknownTypeTest, StopsTheProgramWithExitCodeTwo) {
  auto files = commands::testing::FixtureFiles();
  auto& doc = files["api/demo/GET#v1#plain.json"];
  // Replaces the first quoted "String" (8 characters with its quotes) in Plain's document, which
  // belongs to its zone parameter.
  doc.replace(doc.find("\"String\""), 8, "\"Weird\"");
  const catalogue::FS fs = catalogue::FS::FromFiles(files);
  const CommandTable table = commands::BuildCommandTable(fs);
  std::ostringstream out;
  std::ostringstream err;
  int code = Execute(Catalogue{&fs, &table}, {"version"}, out, err);
  // The unknown type stops the run with 2 before "version" can print anything.
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out.str(), "") << "the command does not run";
  EXPECT_TRUE(err.str().ends_with("unknown param type \"Weird\": zone\n")) << err.str();
}

}  // namespace
}  // namespace qelvo::cmd
