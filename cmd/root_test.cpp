// The root hands each run an Invocation of its own: the flags it parsed and
// the recorder its pre-run started land there, never in the process.
#include "cmd/root.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pkg/config/test_env.h"

namespace qelvo::cmd {
namespace {

using config::testing::ScratchHome;

// Each root writes only into its own Invocation. A flag not given on one root keeps its default
// (empty text or false), even when the other root was given it.
TEST(InvocationTest, TwoRootsParseIntoTheirOwnInvocations) {
  Invocation first;
  Invocation second;
  std::unique_ptr<cli::Command> a = NewRootCommand(first);
  std::unique_ptr<cli::Command> b = NewRootCommand(second);
  ASSERT_TRUE(a->ParseFlags({"-o", "json", "--body", "{}", "--log"}).ok());
  ASSERT_TRUE(b->ParseFlags({"--output", "table", "--region", "r1"}).ok());
  EXPECT_EQ(first.flags.output, "json");
  EXPECT_EQ(first.flags.body, "{}");
  EXPECT_TRUE(first.flags.log);
  EXPECT_EQ(first.flags.region, "");
  EXPECT_EQ(second.flags.output, "table");
  EXPECT_EQ(second.flags.region, "r1");
  EXPECT_EQ(second.flags.body, "");
  EXPECT_FALSE(second.flags.log);
}

// With --log and a log file, the pre-run leaves a recorder in the invocation. After Execute
// returns, it reports itself as not enabled, and the version output and empty err show that the
// command ran normally.
TEST(InvocationTest, ThePreRunStartsTheRecorderAndTheFinaliserClosesIt) {
  ScratchHome home;
  Invocation invocation;
  std::unique_ptr<cli::Command> root = NewRootCommand(invocation);
  std::ostringstream out;
  std::ostringstream err;
  root->SetOut(&out);
  root->SetErr(&err);
  std::string log = home.Path("cli.log");
  ASSERT_TRUE(root->Execute({"--log", "--log-file", log, "version"}).ok());
  EXPECT_EQ(out.str(), "qelvo-cli 0.1.0\n");
  EXPECT_EQ(err.str(), "");
  ASSERT_NE(invocation.recorder, nullptr);
  EXPECT_FALSE(invocation.recorder->Enabled());
}

// QELVO_LOG_FORMAT set to "XML" makes the recorder fail to start. The pre-run only warns at the
// very start of err, the version still prints with success, and no recorder is kept.
TEST(InvocationTest, ARecorderThatCannotStartLeavesNoneAndTheCommandRuns) {
  ScratchHome home;
  home.env().Set("QELVO_LOG_FORMAT", "XML");
  Invocation invocation;
  std::unique_ptr<cli::Command> root = NewRootCommand(invocation);
  std::ostringstream out;
  std::ostringstream err;
  root->SetOut(&out);
  root->SetErr(&err);
  ASSERT_TRUE(root->Execute({"--log", "version"}).ok());
  EXPECT_EQ(out.str(), "qelvo-cli 0.1.0\n");
  EXPECT_EQ(err.str().rfind("[WARN] 初始化日志失败: ", 0), 0u) << err.str();
  EXPECT_EQ(invocation.recorder, nullptr);
}

}  // namespace
}  // namespace qelvo::cmd
