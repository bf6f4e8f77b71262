// qelvo-sandbox started as a user starts it, where the start must fail.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

// A second sandbox on a port that a running one holds must not share it.
TEST(SandboxServiceTest, APortInUseEndsTheStartWithExitOne) {
  std::string error;
  auto first = Sandbox::Start(QELVO_SANDBOX_PROGRAM, {}, {}, error);
  ASSERT_NE(first, nullptr) << error;
  TempDir dir;
  std::string port = std::to_string(first->port());
  ProcessResult second = RunProcess(
      QELVO_SANDBOX_PROGRAM, {"--port", port, "--state-dir", (dir.path() / "state").string()}, {});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.out.find("listening"), std::string::npos) << second.out;
  EXPECT_EQ(second.err, "qelvo-sandbox: cannot listen on 127.0.0.1:" + port + "\n");
}

}  // namespace
}  // namespace qelvo::e2e
