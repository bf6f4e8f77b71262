/*
 * Checks how a format name picks JSON or a table, the exact JSON and table text for each kind of
 * value, columns padded by code points under rules counted in bytes, the cell texts of
 * stringifyValue, the all-or-nothing result of normalizeMapSlice, and how encoding and stream
 * failures come back as a Status. Every test prints into a string stream, except those that write
 * through a stream buffer that refuses every write, as a closed pipe does.
 */
#include "pkg/printer/printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "pkg/base/strings.h"
#include "pkg/json/json.h"

namespace qelvo::printer {
namespace {

// A text that does not decode fails the test and yields a null Value, so the test goes on instead
// of reading an empty result.
json::Value Parse(std::string_view text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Prints value in format with a fresh Printer and returns the text; a failed Status fails the test
// but still returns what was written.
std::string Print(const std::string& format, const json::Value& value) {
  std::ostringstream out;
  Status status = Printer(format, out).PrintValue(value);
  EXPECT_TRUE(status.ok()) << status.error().message();
  return out.str();
}

// A stream buffer whose every write fails, like a closed pipe.
class FailingBuffer : public std::streambuf {
 protected:
  // Returning eof from overflow and 0 from xsputn makes every put fail, so the ostream sets badbit
  // on its first write.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Names match byte for byte: a capital letter or a trailing blank falls back to the table, which
// for {"a": 1} is a heading, a one-dash rule and one row.
TEST(PrinterTest, OnlyLowerCaseJsonSelectsJson) {
  json::Value v = Parse(R"({"a": 1})");
  EXPECT_EQ(Print("json", v), "{\n  \"a\": 1\n}\n");
  for (std::string format : {"", "JSON", "Json", "json ", "table", "Table", "yaml2"}) {
    EXPECT_EQ(Print(format, v), "a\n-\n1\n") << Quote(format);
  }
}

// null, {} and [] all print the empty-result line as a table; a mapping's keys come out sorted in
// both formats, and a nested value inside a cell keeps 1000000 as JSON while a top-level number
// cell shows 1e+06.
TEST(PrinterTest, PrintsEachKindOfResult) {
  struct Case {
    std::string name, value, json, table;
  } cases[] = {
      {"null", "null", "null\n", "(空结果)\n"},
      {"empty mapping", "{}", "{}\n", "(空结果)\n"},
      {"empty list", "[]", "[]\n", "(空结果)\n"},
      {"text", R"("abc")", "\"abc\"\n", "VALUE\n-----\nabc\n"},
      {"boolean", "true", "true\n", "VALUE\n-----\ntrue\n"},
      {"mapping prints wide", R"({"bb": "x", "a": 1})", "{\n  \"a\": 1,\n  \"bb\": \"x\"\n}\n", "a  bb\n-  --\n1  x\n"},
      {"list of scalars and a mapping", R"([1, {"a": 2}])", "[\n  1,\n  {\n    \"a\": 2\n  }\n]\n",
       "VALUE\n-----\n1\n{\"a\":2}\n"},
      {"list of mappings with different keys", R"([{"a": 1}, {"b": 2}])",
       "[\n  {\n    \"a\": 1\n  },\n  {\n    \"b\": 2\n  }\n]\n",
       "a      b\n"
       "-      -\n"
       "1      <nil>\n"
       "<nil>  2\n"},
      {"null member", R"({"a": null, "b": [], "c": {}})", "{\n  \"a\": null,\n  \"b\": [],\n  \"c\": {}\n}\n",
       "a      b   c\n-      -   -\n<nil>  []  {}\n"},
      {"ampersand", R"({"t": "a&b", "l": ["<a&b>"]})",
       "{\n  \"l\": [\n    \"\\u003ca\\u0026b\\u003e\"\n  ],\n  \"t\": \"a\\u0026b\"\n}\n",
       // The cell of l is 24 code points wide.
       "l" + std::string(25, ' ') + "t\n-" + std::string(25, ' ') + "-\n[\"\\u003ca\\u0026b\\u003e\"]  a&b\n"},
      {"big number", R"({"n": 1000000, "m": {"n": 1000000}})", "{\n  \"m\": {\n    \"n\": 1000000\n  },\n  \"n\": 1000000\n}\n",
       "m              n\n-              -\n{\"n\":1000000}  1e+06\n"},
  };
  for (const Case& c : cases) {
    json::Value v = Parse(c.value);
    EXPECT_EQ(Print("json", v), c.json) << c.name;
    EXPECT_EQ(Print("table", v), c.table) << c.name;
  }
}

// Headings sort by bytes, so "id" precedes the three-byte characters; "名称" is six bytes of UTF-8,
// hence six dashes, and "id" is padded to two columns plus two blanks.
TEST(PrinterTest, RuleIsOneDashPerByteOfTheHeading) {
  EXPECT_EQ(Print("table", Parse(R"([{"名称": "服务器一", "id": 7}])")),
            "id  名称\n"
            "--  ------\n"
            "7   服务器一\n");
}

// The exponent form starts where the exponent reaches 6 (1000000, 1234567) or drops below -4
// (0.00001); integers format the same way, and nested values are compact JSON with sorted keys and
// & escaped.
TEST(StringifyValueTest, CellTexts) {
  struct Case {
    json::Value value;
    std::string want;
  } cases[] = {
      {json::Value(), "<nil>"},
      {json::Value("a&b <x>"), "a&b <x>"},
      {json::Value(true), "true"},
      {json::Value(123456.0), "123456"},
      {json::Value(1000000.0), "1e+06"},
      {json::Value(1234567.0), "1.234567e+06"},
      {json::Value(0.0001), "0.0001"},
      {json::Value(0.00001), "1e-05"},
      {json::Value(2.5), "2.5"},
      {json::Value(int64_t{1000000}), "1e+06"},
      {Parse(R"({"b": [1, "&"], "a": 1e21})"), R"({"a":1e+21,"b":[1,"\u0026"]})"},
      // A list that JSON cannot carry falls back to the plain text form.
      {json::Value(json::Array{json::Value(std::nan(""))}), "[NaN]"},
  };
  for (const Case& c : cases) EXPECT_EQ(stringifyValue(c.value), c.want);
}

// The pointers lead into the parsed array itself, as the address check shows.
TEST(NormalizeMapSliceTest, AllMappingsOrNothing) {
  json::Value maps = Parse(R"([{"a": 1}, {}])");
  auto [objects, ok] = normalizeMapSlice(maps.as_array());
  EXPECT_TRUE(ok);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0], &maps.as_array()[0].as_object());

  // One non-mapping element makes the whole result false and empty.
  auto [none, mixed] = normalizeMapSlice(Parse(R"([{"a": 1}, 2])").as_array());
  EXPECT_FALSE(mixed);
  EXPECT_TRUE(none.empty());
}

// "i-22" sets the first column to four columns plus two blanks; "运行中" counts three code points,
// while the rule under "状态" has six dashes for its six bytes.
TEST(PrinterTest, PrintTableAlignsGivenRows) {
  std::ostringstream out;
  Status status = Printer("table", out).PrintTable({"ID", "状态"}, {{"i-1", "运行中"}, {"i-22", "stopped"}});
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(out.str(),
            "ID    状态\n"
            "--    ------\n"
            "i-1   运行中\n"
            "i-22  stopped\n");
}

// NaN has no JSON form, so the json format fails before writing, its message starting with the
// JSON prefix.
TEST(PrinterTest, ReportsFailures) {
  std::ostringstream unused;
  Status nan = Printer("json", unused).PrintValue(json::Value(std::nan("")));
  ASSERT_FALSE(nan.ok());
  EXPECT_EQ(nan.error().message().rfind("JSON输出失败: ", 0), 0u) << nan.error().message();

  FailingBuffer failing;
  std::ostream broken(&failing);
  Status json = Printer("json", broken).PrintValue(json::Value(1.0));
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error().message(), "JSON输出失败: write to the output failed");

  // A new ostream over the same buffer, since the one before already has badbit set; the table
  // error carries no JSON prefix.
  std::ostream broken_table(&failing);
  Status table = Printer("table", broken_table).PrintValue(json::Value("x"));
  ASSERT_FALSE(table.ok());
  EXPECT_EQ(table.error().message(), "write to the output failed");

  // Nothing to report for an empty result that could not be written.
  std::ostream broken_empty(&failing);
  EXPECT_TRUE(Printer("table", broken_empty).PrintValue(json::Value()).ok());
}

}  // namespace
}  // namespace qelvo::printer
