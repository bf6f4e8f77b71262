// The document decoder's shortcuts: key orders reused across objects of one
// layout, strings scanned in blocks, reads that rely on the text's final NUL
// and whole numbers read while scanned. Each must leave the result exactly
// as Decode makes it, on every text.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pkg/json/document.h"
#include "pkg/json/document_testing.h"
#include "pkg/json/json.h"

namespace qelvo::json {
namespace {

std::vector<std::string> Keys(Document::Ref object) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < object.size(); ++i) keys.emplace_back(object.member(i).key());
  return keys;
}

TEST(DocumentKeyLayouts, ObjectsOfOneListKeepTheirOwnKeysAndValues) {
  const char* lists[] = {
      // One key set in different orders.
      R"([{"b":1,"a":2,"c":3},{"c":4,"b":5,"a":6},{"b":7,"a":8,"c":9},{"a":10,"c":11,"b":12}])",
      // Same count, other keys; same lengths and first bytes, so only the
      // bytes tell them apart (short, medium, long and very long keys).
      R"([{"ab":1,"ax":2},{"ab":3,"ay":4},{"ax":5,"ab":6},{"ab":7,"ax":8}])",
      R"([{"abc":1,"a":2},{"axc":3,"a":4},{"abx":5,"a":6},{"abc":7,"a":8}])",
      R"([{"abcdef":1,"z":0},{"abXdef":2,"z":0},{"abcdeX":3,"z":0},{"Xbcdef":4,"z":0},{"abcdef":5,"z":0}])",
      R"([{"abcdefghijkl":1,"z":0},{"abcdefXhijkl":2,"z":0},{"abcdefghijkX":3,"z":0},{"abcdefghijkl":4,"z":0}])",
      R"([{"abcdefghijklmnopqrstu":1,"z":0},{"abcdefghijklmnopqrsXu":2,"z":0},{"abcdefghijklmnopqrstu":3,"z":0}])",
      R"([{"":1,"a":2},{"a":3,"":4},{"":5,"a":6},{"":7,"b":8}])",
      // Duplicate keys inside a layout met again: the last still wins.
      R"([{"a":1,"b":2,"a":3},{"a":4,"b":5,"a":6},{"a":7,"a":8},{"a":9,"a":10},{"b":11,"a":12,"b":13}])",
      // An escaped key is the same key as its plain spelling.
      R"([{"\u0061":1,"b":2},{"a":3,"b":4},{"b":5,"\u0061":6},{"a\u0062":7,"ab":8},{"ab":9,"ab":10}])",
      // Nested objects finish between the objects of the list.
      R"([{"x":1,"t":{"q":1,"p":2},"y":2},{"x":3,"t":{"p":3,"q":4},"y":4},{"x":5,"t":{"q":5,"p":6},"y":6}])",
      R"([{"k":{"k":{"k":1,"j":2},"j":3},"j":4},{"k":{"k":{"k":5,"j":6},"j":7},"j":8}])",
  };
  for (const char* text : lists) ExpectSameAsDecodeFirst(text);

  // Two keys of one length and first byte that differ in a single byte, at
  // each place a comparison of keys of that length looks at, met in both
  // orders: taking one for the other would swap their values.
  const std::pair<const char*, const char*> near_keys[] = {
      {"ab", "ac"}, {"axb", "ayb"}, {"aXcdef", "aYcdef"}, {"abcdXf", "abcdYf"},
      {"abXdefghijkl", "abYdefghijkl"}, {"abcdefghiXkl", "abcdefghiYkl"},
      {"abcdefghijklmnopqrXt", "abcdefghijklmnopqrYt"}, {"abcXefghijklmnopqrst", "abcYefghijklmnopqrst"},
  };
  for (const auto& [one, other] : near_keys) {
    std::string a = std::string("\"") + one + "\"", b = std::string("\"") + other + "\"";
    ExpectSameAsDecodeFirst("[{" + a + ":1," + b + ":2},{" + b + ":3," + a + ":4},{" + a + ":5," + b + ":6}]");
  }

  auto doc = Document::DecodeFirst(R"([{"b":1,"a":2},{"a":3,"b":4},{"b":5,"a":6,"b":7}])");
  ASSERT_TRUE(doc.ok());
  Document::Ref list = doc->root();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Keys(list.element(i)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.element(0).find("b").as_double(), 1.0);
  EXPECT_EQ(list.element(1).find("b").as_double(), 4.0);
  EXPECT_EQ(list.element(2).find("b").as_double(), 7.0);
}

// Long lists drawn from more layouts than are remembered at once, in random
// order, nested in one another, with duplicates and escaped keys.
TEST(DocumentKeyLayouts, ManyLayoutsInRandomOrderReadAsDecodeReads) {
  std::mt19937 rng(20241218);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const char* names[] = {"\"id\"", "\"name\"", "\"nam\"", "\"nbme\"", "\"\\u006eame\"", "\"status\"",
                         "\"statuz\"", "\"\"", "\"a\"", "\"createTimeOfTheInstance\"", "\"createTimeOfTheInstancf\"",
                         "\"\xe4\xb8\xad\""};
  std::vector<std::vector<size_t>> layouts;
  for (int i = 0; i < 40; ++i) {
    std::vector<size_t> layout;
    for (size_t n = 2 + pick(7); layout.size() < n;) layout.push_back(pick(std::size(names)));
    layouts.push_back(layout);
  }
  std::function<std::string(int)> object = [&](int depth) {
    const std::vector<size_t>& layout = layouts[pick(layouts.size())];
    std::string out = "{";
    for (size_t i = 0; i < layout.size(); ++i) {
      if (i > 0) out += ',';
      out += names[layout[i]];
      out += ':';
      out += depth < 2 && pick(4) == 0 ? object(depth + 1) : std::to_string(pick(1000));
    }
    return out + "}";
  };
  for (int round = 0; round < 20; ++round) {
    std::string text = "[";
    for (int i = 0; i < 200; ++i) {
      if (i > 0) text += ',';
      text += object(0);
    }
    ExpectSameAsDecodeFirst(text + "]");
  }
}

std::string Spaced(size_t lead, const std::string& text, size_t trail) {
  std::string out(lead, ' ');
  out += text;
  out.append(trail, ' ');
  return out;
}

// Strings placed at every offset from the start of the text and from its
// end, so that each byte that stops a scan falls at every place of a block,
// across block boundaries and in the bytes after the last whole block.
TEST(DocumentStrings, EveryStopAtEveryOffsetReadsAsDecodeReads) {
  const std::string stops[] = {
      "\"",           // the end of the string
      "\\n",          // escapes
      "\\u00e9",
      "\\ud83d\\ude00",
      "\\\"",
      "\\x",          // a bad escape
      "\\u12",        // a short one
      "\x01",         // a control byte
      "\x1f",
      std::string(1, '\0'),
      "\x7f",         // DEL is plain
      "\xc3\xa9",     // two, three and four bytes
      "\xe4\xb8\xad",
      "\xf0\x9f\x98\x80",
      "\xff",         // invalid UTF-8
      "\xc3",         // a sequence cut short
      "\xe4\xb8",
      "\xed\xa0\x80", // a surrogate
  };
  for (const std::string& stop : stops) {
    for (size_t before = 0; before <= 34; ++before) {
      std::string content(before, 'x');
      content += stop;
      content += "yz";
      for (size_t lead : {0u, 1u, 7u}) {
        for (size_t trail : {0u, 3u, 40u}) {
          ExpectSameAsDecodeFirst(Spaced(lead, "[\"" + content + "\"]", trail));
          ExpectSameAsDecodeFirst(Spaced(lead, "{\"" + content + "\":1}", trail));
        }
      }
    }
  }
}

TEST(DocumentStrings, TextEndingInsideAStringIsRefusedAsDecodeRefusesIt) {
  std::string text = "[\"0123456789abcdef\xe4\xb8\xad\\u00e9\\n0123456789abcdefghij\"]";
  for (size_t cut = 0; cut <= text.size(); ++cut) ExpectSameAsDecodeFirst(text.substr(0, cut));
  for (size_t length = 0; length <= 48; ++length) {
    // Strings that end exactly at the end of a block, or just before or after it.
    ExpectSameAsDecodeFirst("[\"" + std::string(length, 'a') + "\"]");
    ExpectSameAsDecodeFirst("[\"" + std::string(length, 'a'));
    ExpectSameAsDecodeFirst("{\"" + std::string(length, 'k') + "\":\"" + std::string(length, 'v') + "\"}");
  }
}

TEST(DocumentEnd, TextsCutOrStoppedByANulAnywhereReadAsDecodeReads) {
  std::string text = R"({"a" : [ true , false , null , -0 , 12 , -3.5e+2 , "s" , { } , [ ] ] , "b" : 1 })";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    ExpectSameAsDecodeFirst(text.substr(0, cut));
    std::string stopped = text;
    stopped[cut < text.size() ? cut : 0] = '\0';
    ExpectSameAsDecodeFirst(stopped);
  }
}

// A list of count decimals with up to 17 digits, the point anywhere (or after
// leading zeros), exponents on both sides of what a double's powers of ten
// hold exactly.
std::string RandomDecimals(std::mt19937_64& rng, int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) {
    std::string digits = std::to_string(rng() % 100000000000000000u);
    digits.resize(1 + rng() % digits.size());
    size_t point = rng() % (digits.size() + 1);
    if (i > 0) list += ',';
    if (rng() % 2) list += '-';
    if (rng() % 4 == 0) {
      list += "0.";
      list.append(rng() % 8, '0');
      list += digits;
    } else {
      list.append(digits, 0, point);
      if (point > 0 && point < digits.size()) list += '.';
      list.append(digits, point);
    }
    if (rng() % 2) {
      list += 'e';
      list += std::to_string(static_cast<int>(rng() % 61) - 30);
    }
  }
  return list + "]";
}

TEST(DocumentNumbers, WholeNumbersAndTheRestReadAsDecodeReads) {
  const char* numbers[] = {
      "0", "-0", "7", "-7", "10", "999999999999999", "-999999999999999", "1000000000000000", "9999999999999999",
      "9007199254740993", "-9007199254740993", "123456789012345678901234567890", "0.5", "-0.0", "1e5", "1E5",
      "1e+5", "1e-5", "2.5e-3", "00", "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "1.e5", "0x10", "1_0",
      "4.9e-324", "1e-400", "1e400", "-1e400", "0.1", "123456789012345", "1234567890123456", "1e22", "1e23",
      "1e-22", "1e-23", "123456789012345e22", "12345678901234.5e-22", "9007199254740993e-5", "1e0000000000000000005",
      "1e-99999999999999999999", "0e99999999999999999999",
  };
  for (const char* number : numbers) {
    ExpectSameAsDecodeFirst(std::string("[") + number + "]");
    ExpectSameAsDecodeFirst(std::string("[") + number);
    ExpectSameAsDecodeFirst(std::string("{\"n\":") + number + ",\"m\":" + number + "}");
  }
  std::mt19937_64 rng(15);
  for (int round = 0; round < 200; ++round) {
    ExpectSameAsDecodeFirst(RandomDecimals(rng, 100));
  }
}

}  // namespace
}  // namespace qelvo::json
