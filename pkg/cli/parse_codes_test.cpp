// Which parse errors carry a code: the command shell rewrites an unknown long
// flag into an unknown command, and tells it from the others by its code.
#include <gtest/gtest.h>

#include <memory>

#include "pkg/cli/command.h"

namespace qelvo::cli {
namespace {

TEST(ParseCodesTest, OnlyAnUnknownLongFlagIsMarked) {
  struct Case {
    Args args;
    ErrorCode code;
  } cases[] = {
      {{"--nope"}, ErrorCode::kUnknownFlag},
      {{"--nope=1"}, ErrorCode::kUnknownFlag},
      {{"first", "--nope", "last"}, ErrorCode::kUnknownFlag},
      {{"-q"}, ErrorCode::kNone},
      {{"-vq"}, ErrorCode::kNone},
      {{"--str"}, ErrorCode::kNone},
      {{"---x"}, ErrorCode::kNone},
      {{"--num", "abc"}, ErrorCode::kNone},
  };
  for (const auto& c : cases) {
    Command tool("tool");
    tool.Flags().String("str", 's', "", "text");
    tool.Flags().Int("num", 'n', 0, "int");
    tool.Flags().Bool("verbose", 'v', false, "bool");
    Status st = tool.ParseFlags(c.args);
    ASSERT_FALSE(st.ok()) << c.args[0];
    EXPECT_EQ(st.error().code(), c.code) << st.error().message();
  }
}

}  // namespace
}  // namespace qelvo::cli
