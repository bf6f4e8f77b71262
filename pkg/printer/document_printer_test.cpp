#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>

#include "pkg/json/document.h"
#include "pkg/json/json.h"
#include "pkg/printer/printer.h"

namespace qelvo::printer {
namespace {

struct Printed {
  bool ok;
  std::string text;
};

template <typename V>
Printed Print(const std::string& format, const V& value) {
  std::ostringstream out;
  Status status = Printer(format, out).PrintValue(value);
  return {status.ok(), out.str()};
}

// A document's value prints exactly as the Value it stands for.
void ExpectSameAsValue(const std::string& text) {
  auto doc = json::Document::DecodeFirst(text);
  ASSERT_TRUE(doc.ok()) << text;
  json::Value value = doc->root().ToValue();
  for (const char* format : {"json", "table", ""}) {
    Printed want = Print(format, value);
    Printed got = Print(format, doc->root());
    EXPECT_EQ(got.ok, want.ok) << format << " " << text;
    EXPECT_EQ(got.text, want.text) << format << " " << text;
  }
}

TEST(DocumentPrinter, PrintsWhatTheValuePrinterPrints) {
  const char* texts[] = {
      R"([{"name":"web-1","cpu":4,"memory":0.5,"big":1e6,"neg":-0,"on":true,"tags":{"env":"<prod>"}},
          {"name":"数据库 & 备份","cpu":16,"zone":null},{"id":"only"},{}])",
      R"([{"a":"x"},{"a":"longer value"},{"a":""}])",
      R"([{"k":"tab\there"},{"k":"fine"}])",       // a tab splits the cell: left to the aligner
      R"([{"k":"line\nbreak"},{"k":"x"}])",
      R"([{"key\twith tab":1}])",
      R"([{},{}])",
      R"([{"b":1,"a":2},[1,2],"text"])",           // not all mappings: one VALUE column
      R"([1,"two",null,[3],{"four":4}])",
      R"([])", R"({})", R"({"z":1,"a":{"n":[1,2]},"m":"é"})",
      R"({"returnObj":{"results":[{"x":1}]},"statusCode":800,"message":"<ok> & \u2028"})",
      R"([{"wide":"中文字段","w":"ab"},{"wide":"x","w":"中"}])",
  };
  for (const char* text : texts) ExpectSameAsValue(text);
}

TEST(DocumentPrinter, PrintsLargeListsInChunks) {
  std::string text = "[";
  for (int i = 0; i < 30000; ++i) {
    if (i > 0) text += ',';
    text += "{\"name\":\"item-" + std::to_string(i) + "\",\"size\":" + std::to_string(i * 1.5) +
            (i % 3 == 0 ? ",\"extra\":\"<x>\"" : "") + "}";
  }
  text += "]";
  ExpectSameAsValue(text);
}

// Columns appear late, rows lack some, rows of the same size hold other
// keys, and cells are wider than their headings or only their nulls are.
TEST(DocumentPrinter, TablesOfRowsWithDifferentKeys) {
  const char* texts[] = {
      R"([{"b":1},{"a":"long value","b":2},{"c":null}])",
      R"([{"a":1,"b":2},{"a":3,"c":4},{"b":5,"c":6}])",
      R"([{"zz":"x"},{"zz":"y"},{"aa":"新"}])",
      R"([{"k":1},{"k":2},{"k":3,"late":"a"}])",
      R"([{"n":"ab"},{"m":"x"}])",
      R"([{"a":1},{"a":2,"b\tc":3}])",
  };
  for (const char* text : texts) ExpectSameAsValue(text);
}

TEST(DocumentPrinter, RandomTablesPrintWhatTheValuePrinterPrints) {
  std::mt19937 random(7);
  const char* keys[] = {"id", "name", "zone", "cpu", "a", "tags", "é"};
  const char* cells[] = {"1", "-0.5", "1e21", "\"x\"", "\"中文\"", "null", "true", "[1,{\"q\":2}]", "{}", "\"\""};
  for (int round = 0; round < 200; ++round) {
    std::string text = "[";
    int rows = 1 + static_cast<int>(random() % 6);
    for (int row = 0; row < rows; ++row) {
      if (row > 0) text += ',';
      text += '{';
      bool first = true;
      for (const char* key : keys) {
        if (random() % 3 == 0) continue;
        if (!first) text += ',';
        first = false;
        text += std::string("\"") + key + "\":" + cells[random() % std::size(cells)];
      }
      text += '}';
    }
    text += ']';
    ExpectSameAsValue(text);
  }
}

// Beyond the key sets it remembers, rows are placed key by key; columns
// keep appearing up to the last row.
TEST(DocumentPrinter, RowsOfManyDifferentKeySets) {
  std::string text = "[";
  for (int i = 0; i < 150; ++i) {
    if (i > 0) text += ',';
    text += "{\"name\":\"row" + std::to_string(i) + "\",\"k" + std::to_string(i % 97) + "\":" + std::to_string(i) +
            (i % 5 == 0 ? ",\"a\":true" : "") + "}";
  }
  text += "]";
  ExpectSameAsValue(text);
}

// Nested cells' JSON is kept between the passes only up to a budget; where
// one does not fit, no later one is kept either, and each cell still gets
// its own text: small cells, one whose escapes outgrow the budget, small
// cells again.
TEST(DocumentPrinter, NestedCellsPastTheirBudget) {
  std::string text = "[";
  for (int i = 0; i < 300; ++i) {
    if (i > 0) text += ',';
    std::string nested = i == 100 ? "{\"s\":\"" + std::string(5000, '<') + "\"}" : "[" + std::to_string(i) + "]";
    text += "{\"n\":" + std::to_string(i) + ",\"t\":" + nested + "}";
  }
  text += "]";
  ExpectSameAsValue(text);
}

// A string cell's width is noted in a byte for the writing pass; wider
// cells are measured again.
TEST(DocumentPrinter, CellsWiderThanAByteCounts) {
  std::string text = "[";
  for (size_t width : {1, 254, 255, 256, 300, 700}) {
    std::string cjk;
    for (size_t i = 0; i < width; ++i) cjk += "中";
    text += "{\"a\":\"" + std::string(width, 'x') + "\",\"b\":\"" + cjk + "\",\"c\":\"end\"},";
  }
  text += "{\"a\":\"\",\"b\":\"\",\"c\":\"\"}]";
  ExpectSameAsValue(text);
}

// A long list is measured in two halves at once and the halves joined:
// columns only one half has, the other half's "<nil>" in them, many key
// sets, wide cells, nested cells kept in both halves or only up to where
// one half's budget ran out (their JSON, escaped, longer than their text);
// and a list whose later half holds a row that is no mapping.
TEST(DocumentPrinter, LongListsMeasuredInHalves) {
  enum Escaped { kNowhere, kFirstHalf, kLaterHalf };
  auto list = [](int rows, Escaped escaped, bool scalar_late) {
    std::string text = "[";
    for (int i = 0; i < rows; ++i) {
      if (i > 0) text += ',';
      if (scalar_late && i == rows - 3) {
        text += "\"not a row\"";
        continue;
      }
      text += "{\"id\":" + std::to_string(i);
      text += i < rows / 2 ? ",\"a\":\"x\"" : ",\"z\":\"y\"";  // narrower than the other half's "<nil>"
      if (i < rows / 3) text += ",\"early\":\"e" + std::to_string(i) + "\"";
      if (i > rows * 2 / 3) text += ",\"late\":\"" + std::string(i % 7 == 0 ? 300 : 3, 'l') + "\"";
      if (i > rows / 2 && i % 5 == 0) text += ",\"k" + std::to_string(i % 70) + "\":true";
      bool escapes = (escaped == kFirstHalf && i < rows / 2) || (escaped == kLaterHalf && i >= rows / 2);
      std::string nested = escapes ? "{\"s\":\"<<<<<<<<<<<<\"}" : "[" + std::to_string(i % 11) + "]";
      text += ",\"t\":" + nested + ",\"中\":\"数据" + std::to_string(i % 13) + "\"}";
    }
    return text + "]";
  };
  ExpectSameAsValue(list(4200, kNowhere, false));
  ExpectSameAsValue(list(4200, kFirstHalf, false));
  ExpectSameAsValue(list(4200, kLaterHalf, false));
  ExpectSameAsValue(list(4200, kNowhere, true));
}

// A stream buffer whose every write fails, like a closed pipe.
class FailingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(DocumentPrinter, ReportsAFailedWrite) {
  auto doc = json::Document::DecodeFirst(R"([{"a":1},{"a":2}])");
  ASSERT_TRUE(doc.ok());
  for (const char* format : {"json", "table"}) {
    FailingBuffer buffer;
    std::ostream broken(&buffer);
    json::Value value = doc->root().ToValue();
    Status want = Printer(format, broken).PrintValue(value);
    std::ostream broken_again(&buffer);
    Status got = Printer(format, broken_again).PrintValue(doc->root());
    ASSERT_FALSE(got.ok()) << format;
    ASSERT_FALSE(want.ok()) << format;
    EXPECT_EQ(got.error().message(), want.error().message()) << format;
  }
}

}  // namespace
}  // namespace qelvo::printer
