// find with its error stream on a pseudo-terminal: the count of the hits
// left out shows there, and only there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

// Puts the sub-command in front of the given words; HOME points at the scratch directory, and
// standard output goes to find.out in it while the error stream is the pseudo-terminal.
TerminalRun FindOnTerminal(std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.begin(), "find");
  return testkit::RunOnTerminal(CliProgram(), args, Env{{"HOME", dir.path().string()}}, dir.path() / "find.out");
}

TEST(FindTerminalTest, SaysHowManyMoreOnlyOnATerminal) {
  TempDir dir;
  ProcessResult all = RunProcess(CliProgram(), {"find", "list", "networks", "--limit", "0"},
                                 Env{{"HOME", dir.path().string()}});
  // This run uses pipes and --limit 0, so its line count is the total the later runs are held to;
  // at least three hits so that --limit 2 leaves something out.
  size_t total = SplitLines(all.out).size();
  ASSERT_GT(total, 2u);

  TerminalRun two = FindOnTerminal({"list", "networks", "--limit", "2"}, dir);
  EXPECT_EQ(two.exit_code, 0);
  EXPECT_EQ(SplitLines(two.out).size(), 2u);
  std::string more = "还有 ";
  // With 5 hits this expects "还有 3 条结果未显示 ..." ending in CR LF, because the terminal turns the
  // line feed into CR LF.
  more.append(std::to_string(total - 2)).append(" 条结果未显示 (使用 --limit 0 显示全部)\r\n");
  EXPECT_EQ(two.terminal, more);

  TerminalRun every = FindOnTerminal({"list", "networks", "--limit", "0"}, dir);
  EXPECT_EQ(every.terminal, "") << "nothing left out, nothing said";

  ProcessResult piped = RunProcess(CliProgram(), {"find", "list", "networks", "--limit", "2"},
                                   Env{{"HOME", dir.path().string()}});
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace qelvo::e2e
