// Server text reaching a terminal: control characters are escaped there and
// nowhere else.
#include <gtest/gtest.h>

#include <sstream>

#include "pkg/json/json.h"
#include "pkg/printer/printer.h"

namespace qelvo::printer {
namespace {

// Decodes answer and prints it with the terminal setting forced, returning the text; a decode or
// print failure fails the test.
std::string Print(const std::string& format, std::string_view answer, bool terminal) {
  auto value = json::Decode(answer);
  EXPECT_TRUE(value.ok()) << answer;
  std::ostringstream out;
  Printer printer(format, out);
  printer.SetTerminal(terminal);
  Status status = printer.PrintValue(*value);
  EXPECT_TRUE(status.ok()) << status.error().message();
  return out.str();
}

// "\u001b]0;x\u0007" retitles the window, "\u009b" is the one-byte CSI.
constexpr char kHostile[] = R"({"name": "a\u001b]0;x\u0007b", "note": "c\u009b2Jd"})";

TEST(PrinterTerminalTest, TableCellsAreEscapedOnATerminalOnly) {
  EXPECT_EQ(Print("table", kHostile, true),
            "name                note\n"
            "----                ----\n"
            "a\\u001b]0;x\\u0007b  c\\u009b2Jd\n");
  std::string raw = Print("table", kHostile, false);
  // The literal is split after \x07 and \x9b so that the following letters are not read as more
  // hex digits of the escape.
  EXPECT_NE(raw.find("a\x1b]0;x\x07" "b"), std::string::npos) << raw;
  // Off a terminal the decoded U+009B is written as its two raw UTF-8 bytes.
  EXPECT_NE(raw.find("c\xc2\x9b" "2Jd"), std::string::npos) << raw;
}

// JSON on a terminal holds neither raw byte, yet decodes back to the very same value, so its
// escapes are JSON's own.
TEST(PrinterTerminalTest, JsonOnATerminalStaysValidJsonWithTheSameValue) {
  std::string shown = Print("json", kHostile, true);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
  auto back = json::Decode(shown);
  ASSERT_TRUE(back.ok()) << shown;
  EXPECT_EQ(*back, *json::Decode(kHostile));
  std::string raw = Print("json", kHostile, false);
  EXPECT_NE(raw.find("c\xc2\x9b" "2Jd"), std::string::npos) << raw;
}

}  // namespace
}  // namespace qelvo::printer
