// Choosing a format by name, what reaches a terminal in the formats for
// scripts, failed writes, and the paging hint. What the formats print is
// read back by independent readers in formats_test.py.
#include <gtest/gtest.h>

#include <sstream>

#include "pkg/json/json.h"
#include "pkg/printer/paging_hint.h"
#include "pkg/printer/printer.h"

namespace qelvo::printer {
namespace {

// One mapping whose texts carry control characters as JSON escapes: ESC and BEL in name, and
// U+009B in note, which UTF-8 stores as the bytes C2 9B that the checks below look for.
constexpr char kHostile[] = R"([{"name": "a\u001b]0;x\u0007b", "note": "c\u009b2Jd"}])";

// Decodes answer, prints it through a Printer of the named format with the terminal flag set as
// given, and returns everything written to the string stream.
std::string Print(const std::string& format, std::string_view answer, bool terminal) {
  auto document = json::Document::DecodeFirst(std::string(answer));
  EXPECT_TRUE(document.ok()) << answer;
  std::ostringstream out;
  Printer printer(format, out);
  printer.SetTerminal(terminal);
  Status status = printer.PrintValue(document->root());
  EXPECT_TRUE(status.ok()) << status.error().message();
  return out.str();
}

TEST(FormatChoiceTest, OnlyTheExactNamesAreFormats) {
  for (std::string_view name : kFormatNames) {
    EXPECT_TRUE(IsKnownFormat(name)) << name;
    EXPECT_EQ(UnknownFormatWarning(name), "");
  }
  // Case variants, a trailing space, near names and the empty name are all rejected and fall back
  // to the table: heading a, a rule of one dash, then the row 1.
  for (std::string name : {"", "JSON", "Text", "yaml2", "csv ", "yml", "tsv"}) {
    EXPECT_FALSE(IsKnownFormat(name)) << name;
    EXPECT_EQ(Print(name, R"({"a": 1})", false), "a\n-\n1\n") << name;
  }
  // The name is quoted, and the known names follow in kFormatNames order.
  EXPECT_EQ(UnknownFormatWarning("yaml2"),
            "[WARN] 未知输出格式 \"yaml2\"，按 table 输出；可用: json, table, text, csv, yaml, jsonl\n");
  // A name that is itself hostile is quoted with its controls escaped.
  EXPECT_EQ(UnknownFormatWarning("\x1b[2J").find('\x1b'), std::string::npos);
}

TEST(FormatChoiceTest, OnATerminalControlsAreEscapedAndCSVRowsStillEndInCRLF) {
  // On a terminal, no script format may carry ESC or the two UTF-8 bytes of U+009B.
  for (std::string format : {"text", "csv", "yaml", "jsonl"}) {
    SCOPED_TRACE(format);
    std::string shown = Print(format, kHostile, true);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
  }
  EXPECT_EQ(Print("csv", kHostile, true), "name,note\r\na\\u001b]0;x\\u0007b,c\\u009b2Jd\r\n");
  // Off a terminal the bytes pass unchanged; the literal is split so that b and 2 are not read as
  // more hex digits of \x07 and \x9b.
  EXPECT_EQ(Print("text", kHostile, false), "a\x1b]0;x\x07" "b\tc\xc2\x9b" "2Jd\n");
}

TEST(FormatChoiceTest, AFailedWriteIsReported) {
  auto document = json::Document::DecodeFirst(R"([{"a": 1}, {"a": 2}])");
  ASSERT_TRUE(document.ok());
  for (std::string format : {"text", "csv", "yaml", "jsonl"}) {
    SCOPED_TRACE(format);
    std::ostringstream out;
    // The stream is failed before any write, so each writer must report an error through either
    // overload.
    out.setstate(std::ios::badbit);
    Printer printer(format, out);
    printer.SetTerminal(false);
    EXPECT_FALSE(printer.PrintValue(document->root()).ok());
    EXPECT_FALSE(printer.PrintValue(document->root().ToValue()).ok());
  }
}

// A total of 1e6 prints as 1000000; an equal or smaller total, a total given as text, results that
// are no list, or a missing results or returnObj give no hint.
TEST(PagingHintTest, OnlyWhenTheTotalExceedsTheItemsShown) {
  struct Case {
    const char* answer;
    const char* hint;
  } cases[] = {
      {R"({"returnObj": {"results": [1, 2], "totalCount": 120}})",
       "[INFO] 已显示 2 项，共 120 项；加 --all-pages 取全部\n"},
      {R"({"returnObj": {"results": [], "totalCount": 1e6}})", "[INFO] 已显示 0 项，共 1000000 项；加 --all-pages 取全部\n"},
      {R"({"returnObj": {"results": [1, 2], "totalCount": 2}})", ""},
      {R"({"returnObj": {"results": [1, 2, 3], "totalCount": 2}})", ""},
      {R"({"returnObj": {"results": [1], "totalCount": "9"}})", ""},
      {R"({"returnObj": {"results": {"a": 1}, "totalCount": 9}})", ""},
      {R"({"returnObj": {"totalCount": 9}})", ""},
      {R"({"returnObj": null})", ""},
      {R"({"statusCode": 800})", ""},
  };
  for (const Case& c : cases) {
    auto document = json::Document::DecodeFirst(c.answer);
    ASSERT_TRUE(document.ok()) << c.answer;
    EXPECT_EQ(PagingHint(document->root()), c.hint) << c.answer;
    // A string stream is no terminal: nothing is written there.
    std::ostringstream err;
    PrintPagingHint(document->root(), err);
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace qelvo::printer
