#include "pkg/base/terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

namespace qelvo {
namespace {

TEST(EscapeControlsTest, ControlsBecomeEscapesEverythingElseStays) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain text, 中文 and é", "plain text, 中文 and é"},
      {"line\nnext\tcell", "line\nnext\tcell"},
      {"\x1b]0;owned\x07", R"(\u001b]0;owned\u0007)"},
      {"\x1b[2J\x1b[H", R"(\u001b[2J\u001b[H)"},
      {"over\rwrite", R"(over\u000dwrite)"},
      {std::string("nul\0byte", 8), R"(nul\u0000byte)"},
      {"del\x7f", R"(del\u007f)"},
      {"c1 \xc2\x9b" "31m", R"(c1 \u009b31m)"},
      {"\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009f\xc2\xa0"},
      {"raw \x9b" "31m", R"(raw \x9b31m)"},
      {"bad \xff\xfe", "bad \xff\xfe"},
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.want) << c.in;
}

TEST(IsTerminalTest, OnlyTheStandardStreamsCanBeTerminals) {
  std::ostringstream text;
  EXPECT_FALSE(IsTerminal(text));
  EXPECT_EQ(IsTerminal(std::cout), isatty(STDOUT_FILENO) == 1);
  EXPECT_EQ(IsTerminal(std::cerr), isatty(STDERR_FILENO) == 1);
}

}  // namespace
}  // namespace qelvo
