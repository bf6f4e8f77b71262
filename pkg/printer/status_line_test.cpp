/*
 * Tests OneRow's escaping and cutting to a width in terminal columns, and what StatusLine writes:
 * each Show starts by erasing the row unless it was just erased, the destructor erases a shown
 * line, and a disabled line writes nothing at all.
 */
#include "pkg/printer/status_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qelvo::printer {
namespace {

TEST(OneRowTest, EscapesAndCutsToTheRow) {
  struct Case {
    const char* name;
    std::string text;
    size_t columns;
    std::string want;
  } cases[] = {
      {"fits", "page 1", 10, "page 1"},
      {"exactly the row", "0123456789", 10, "0123456789"},
      {"cut with an ellipsis", "0123456789A", 10, "012345678…"},
      {"escape sequence escaped", "a\033[2Jb", 20, "a\\u001b[2Jb"},
      {"line breaks stay on the row", "a\nb\tc\r", 20, "a\\nb\\tc\\u000d"},
      {"C1 control", "x\xc2\x9by", 20, "x\\u009by"},
      {"wide characters count two", "第一页已获取", 7, "第一页…"},
      {"a wide character never half shown", "ab第", 3, "ab…"},
      {"cut inside an escape", "\033\033\033", 8, "\\u001b\\…"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OneRow(c.text, c.columns), c.want) << c.name;
  }
}

TEST(StatusLineTest, ShowsOneErasableRowOnlyWhenEnabled) {
  std::ostringstream terminal;
  {
    StatusLine line(terminal, true, 12);
    line.Show("value: \033]0;title\007 and much more");
    line.Show("short");
  }
  EXPECT_EQ(terminal.str(), "\r\033[Kvalue: \\u0…\r\033[Kshort\r\033[K")
      << "one column is left free, and the line is erased when it goes";

  std::ostringstream pipe;
  {
    StatusLine line(pipe, false, 12);
    line.Show("page 1");
    line.Clear();
  }
  EXPECT_EQ(pipe.str(), "");
}

// A Clear with nothing shown writes nothing, a Show right after a Clear skips its own erase, and a
// second Clear does nothing.
TEST(StatusLineTest, ClearWritesOnlyWhenSomethingIsShown) {
  std::ostringstream terminal;
  StatusLine line(terminal, true);
  line.Clear();
  EXPECT_EQ(terminal.str(), "");
  line.Show("x");
  line.Clear();
  line.Clear();
  line.Show("y");
  line.Clear();
  EXPECT_EQ(terminal.str(), "\r\033[Kx\r\033[Ky\r\033[K") << "no second erase on an erased row";
}

}  // namespace
}  // namespace qelvo::printer
