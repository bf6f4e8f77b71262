// qelvo-sandbox started as a user starts it, where the start must fail.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

// A second sandbox on a port that a running one holds must not share it.
TEST(SandboxServiceTest, APortInUseEndsTheStartWithExitOne) {
  std::string error;
  // The harness starts the first sandbox and picks its port.
  auto first = Sandbox::Start(SandboxProgram(), {}, {}, error);
  ASSERT_NE(first, nullptr) << error;
  TempDir dir;
  // The port the first sandbox actually listens on, reused for the second.
  std::string port = std::to_string(first->port());
  // The second sandbox gets its own state dir, so the port is the only thing the two share.
  ProcessResult second = RunProcess(
      SandboxProgram(), {"--port", port, "--state-dir", (dir.path() / "state").string()}, {});
  EXPECT_EQ(second.exit_code, 1);
  // No "listening" line on stdout: the failure comes before the sandbox reports itself ready.
  EXPECT_EQ(second.out.find("listening"), std::string::npos) << second.out;
  EXPECT_EQ(second.err, "qelvo-sandbox: cannot listen on 127.0.0.1:" + port + "\n");
}

TEST(SandboxServiceTest, ASecondSandboxOnOneStateFileExitsNamingTheFileAndTheHolder) {
  TempDir dir;
  std::string file = (dir.path() / "state.json").string();
  std::string error;
  // Both instances are given the same --state-file.
  auto first = Sandbox::Start(SandboxProgram(), {}, {}, {"--state-file", file}, error);
  ASSERT_NE(first, nullptr) << error;
  // Read before the second start, to show the failed start leaves the file byte for byte
  // unchanged.
  std::string before = ReadFile(file);
  // --port 0 takes any free port, so the state file is the only clash.
  ProcessResult second = RunProcess(SandboxProgram(),
                                    {"--port", "0", "--state-dir", (dir.path() / "state").string(),
                                     "--state-file", file},
                                    {});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.out.find("listening"), std::string::npos) << second.out;
  // The message names the file and the pid of the sandbox that holds it.
  EXPECT_EQ(second.err, "qelvo-sandbox: cannot load state file " + file +
                            ": in use by another qelvo-sandbox (pid " + std::to_string(first->pid()) +
                            "): give each sandbox its own --state-file\n");
  EXPECT_EQ(ReadFile(file), before);
}

// Every qelvo-cli run opens one connection and sends one request here.
TEST(SandboxServiceTest, StatsCountConnectionsAndRequests) {
  std::string error;
  auto sandbox = Sandbox::Start(SandboxProgram(), {}, {}, error);
  ASSERT_NE(sandbox, nullptr) << error;
  auto before = sandbox->Stats();
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->connections, 1);
  EXPECT_EQ(before->requests, 0);

  TempDir home;
  // exports() supplies the variables that point the CLI at this sandbox; only HOME is added.
  Env env = sandbox->exports();
  env["HOME"] = home.path().string();
  for (int i = 0; i < 3; ++i) {
    ProcessResult r = RunProcess(CliProgram(), {"qnet", "DescribeVpcs", "--regionID", "r1"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  auto after = sandbox->Stats();
  ASSERT_TRUE(after.has_value());
  // Since the first reading, four connections and four requests were added, one of each more than
  // the three CLI runs.
  EXPECT_EQ(after->connections, 5);
  EXPECT_EQ(after->requests, 4);
}

}  // namespace
}  // namespace qelvo::e2e
