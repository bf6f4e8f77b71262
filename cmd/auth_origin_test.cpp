#include "cmd/auth_origin.h"

#include <gtest/gtest.h>

#include "pkg/config/test_env.h"
#include "pkg/core/retry.h"
#include "pkg/core/retry_loop.h"

namespace qelvo::cmd {
namespace {

Error Answer(int status) { return core::NewRetryError(core::RetryError(status, "{}", nullptr)); }

// As the command meets it: marked final by the sender, wrapped by the shell.
Error AsReported(Error err) { return Error::Wrap("API 请求失败: " + err.message(), core::MarkFinal(err)); }

TEST(AuthOriginTest, OnlyARefusedKeyGetsTheLine) {
  config::testing::ScratchHome home;
  home.env().Set("QELVO_AK", "AKENV");
  config::Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  const std::string line = "[INFO] access_key 来自 env QELVO_AK\n";
  struct Case {
    const char* name;
    Error err;
    std::string want;
  } cases[] = {
      {"401", AsReported(Answer(401)), line},
      {"403", AsReported(Answer(403)), line},
      {"403 unmarked", Answer(403), line},
      {"404", AsReported(Answer(404)), ""},
      {"500", AsReported(Answer(500)), ""},
      {"no answer", Error("connection refused"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(authOriginLine(c.err, settings), c.want) << c.name;
  }
}

}  // namespace
}  // namespace qelvo::cmd
