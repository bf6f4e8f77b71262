// Output for scripts and people, end to end: the real qelvo-cli against a
// seeded qelvo-sandbox. Each format is read back by independent readers in
// pkg/printer/formats_test.py; here the choice of a format from a flag, the
// environment and the settings file, the hint that a list has more pages
// (on a real pseudo-terminal, and its absence on a pipe), and --version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

using nlohmann::json;

constexpr int kSeeded = 25;
const std::vector<std::string> kListVpcs = {"qnet", "DescribeVpcs", "--regionID", "r1"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The program with its error stream on a pseudo-terminal and its standard
// output in a file: what the terminal showed, and the output.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const Env& env, const TempDir& dir) {
  return testkit::RunOnTerminal(CliProgram(), args, env, dir.path() / "terminal-run.out");
}

class OutputFormatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    sandbox_ = Sandbox::Start(SandboxProgram(), {"AKOUT:sk-out"}, {}, {"--seed", std::to_string(kSeeded)},
                              error)
                   .release();
    ASSERT_NE(sandbox_, nullptr) << error;
  }
  static void TearDownTestSuite() { delete sandbox_; }

  void SetUp() override { ASSERT_NE(sandbox_, nullptr); }

  Env ClientEnv() const {
    return {{"HOME", home_.path().string()},
            {"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"QELVO_API_DOMAIN", sandbox_->exports().at("QELVO_API_DOMAIN")},
            {"QELVO_CA_BUNDLE", sandbox_->exports().at("QELVO_CA_BUNDLE")},
            {"QELVO_AK", "AKOUT"},
            {"QELVO_SK", "sk-out"}};
  }
  ProcessResult Run(const std::vector<std::string>& args, const Env& env) const {
    return RunProcess(CliProgram(), args, env);
  }
  ProcessResult Run(const std::vector<std::string>& args) const { return Run(args, ClientEnv()); }

  TempDir home_;
  static Sandbox* sandbox_;
};
Sandbox* OutputFormatsTest::sandbox_ = nullptr;

// The id a script wants, bare, whichever source chose the format.
TEST_F(OutputFormatsTest, TextPrintsAQueriedIdBareFromEverySource) {
  ProcessResult as_json = Run(With(kListVpcs, {"--cli-query", "returnObj.results[0].vpcID"}));
  ASSERT_EQ(as_json.exit_code, 0) << as_json.err;
  const std::string id = json::parse(as_json.out).get<std::string>();
  ASSERT_EQ(as_json.out, "\"" + id + "\"\n");

  struct Case {
    std::string name, file, env;
    std::vector<std::string> flags;
  };
  const std::vector<Case> cases = {
      {"flag", "", "", {"-o", "text"}},
      {"environment", "", "text", {}},
      {"settings file", "output: text\n", "", {}},
      {"flag beats environment", "", "json", {"--output", "text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(home_.path() / ".qelvo-cli.yaml");
    if (!c.file.empty()) WriteFile(home_.path() / ".qelvo-cli.yaml", c.file);
    Env env = ClientEnv();
    if (!c.env.empty()) env["QELVO_OUTPUT"] = c.env;
    ProcessResult r = Run(With(kListVpcs, With({"--cli-query", "returnObj.results[0].vpcID"}, c.flags)), env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, id + "\n");
  }
  std::filesystem::remove(home_.path() / ".qelvo-cli.yaml");
}

// Rows for `while read` and for a spreadsheet: one line per item, in the
// table's column order (keys in byte order).
TEST_F(OutputFormatsTest, TextAndCSVRowsOfAList) {
  const std::string query = "returnObj.results[].{name:name,id:vpcID}";
  ProcessResult as_json = Run(With(kListVpcs, {"--pageSize", "5", "--cli-query", query}));
  ASSERT_EQ(as_json.exit_code, 0) << as_json.err;
  std::string text, csv = "id,name\r\n";
  for (const auto& item : json::parse(as_json.out)) {
    text += item["id"].get<std::string>() + "\t" + item["name"].get<std::string>() + "\n";
    csv += item["id"].get<std::string>() + "," + item["name"].get<std::string>() + "\r\n";
  }
  ProcessResult as_text = Run(With(kListVpcs, {"--pageSize", "5", "--cli-query", query, "-o", "text"}));
  EXPECT_EQ(as_text.out, text);
  ProcessResult as_csv = Run(With(kListVpcs, {"--pageSize", "5", "--cli-query", query, "-o", "csv"}));
  EXPECT_EQ(as_csv.out, csv);
}

// --- The paging hint ----------------------------------------------------------------------

std::string Hint(size_t shown, size_t total) {
  return "[INFO] 已显示 " + std::to_string(shown) + " 项，共 " + std::to_string(total) + " 项；加 --all-pages 取全部";
}

TEST_F(OutputFormatsTest, OnATerminalAShortPageSaysHowManyThereAre) {
  TempDir dir;
  // Also when the query prints something else than the list.
  for (const auto& more : std::vector<std::vector<std::string>>{{}, {"--cli-query", "returnObj.totalCount"}}) {
    TerminalRun run = RunOnTerminal(With(kListVpcs, With({"--pageSize", "10"}, more)), ClientEnv(), dir);
    ASSERT_EQ(run.exit_code, 0) << run.terminal;
    // The terminal's line discipline turns each line feed into CR LF.
    EXPECT_EQ(run.terminal, Hint(10, kSeeded) + "\r\n");
  }
}

TEST_F(OutputFormatsTest, NoHintWhenEverythingWasShownOrNoOneReads) {
  TempDir dir;
  struct Case {
    std::string name;
    std::vector<std::string> flags;
  };
  const std::vector<Case> cases = {
      {"every page", {"--all-pages", "--pageSize", "50", "-o", "text", "--cli-query", "returnObj.totalCount"}},
      {"one page holds all", {"--pageSize", "50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run = RunOnTerminal(With(kListVpcs, c.flags), ClientEnv(), dir);
    ASSERT_EQ(run.exit_code, 0) << run.terminal;
    EXPECT_EQ(run.terminal.find("[INFO]"), std::string::npos) << run.terminal;
  }
  ProcessResult piped = Run(With(kListVpcs, {"--pageSize", "10"}));
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(json::parse(piped.out)["returnObj"]["results"].size(), 10u);
}

// --- --version ----------------------------------------------------------------------------

TEST_F(OutputFormatsTest, VersionFlagPrintsWhatTheVersionCommandPrints) {
  ProcessResult command = Run({"version"});
  ProcessResult flag = Run({"--version"});
  EXPECT_EQ(flag.exit_code, 0) << flag.err;
  EXPECT_EQ(flag.err, "");
  EXPECT_EQ(flag.out, command.out);
  EXPECT_EQ(flag.out.rfind("qelvo-cli ", 0), 0u) << flag.out;
  // The root's help is as it was: the flag is named in the manual.
  EXPECT_EQ(Run({"--help"}).out.find("--version"), std::string::npos);
}

}  // namespace
}  // namespace qelvo::e2e
