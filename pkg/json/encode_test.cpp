/*
 * Checks the encoder's escaping, layout and key order, and that EncodedWidth, the path for
 * parser-checked UTF-8, the whole-number path and the reusable ValueEncoder all agree with Encode.
 * Escapes are placed at every offset around the 8-byte and 16-byte steps, because the writer
 * copies plain runs in words and SSE2 blocks and must not skip a byte at a step boundary. Widths
 * are compared by counting the code points of Encode's actual output. Documents read by the parser
 * and documents built from Values are both covered, since only the first kind skips the UTF-8
 * check when written.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/json/document.h"
#include "pkg/json/json.h"

namespace qelvo::json {
namespace {

// On failure the expectation is recorded and an empty string returned, so the caller's comparison
// fails visibly instead of reading a failed Result.
std::string EncodeText(std::string_view text, bool html_safe) {
  auto encoded = Encode(Value(text), {.html_safe = html_safe});
  EXPECT_TRUE(encoded.ok());
  return encoded.ok() ? *encoded : "";
}

// Plain text is checked several bytes at a time: every escape from the
// table above must be found at each place in and across those steps, in
// strings of every length around them.
TEST(EncodeEscapeTest, EscapesAtEveryPosition) {
  // raw is the input piece; the other two are what it must become with and without html_safe.
  struct {
    std::string_view raw;
    std::string_view html_safe;
    std::string_view plain;
  } pieces[] = {
      {"<", R"(\u003c)", "<"},  {">", R"(\u003e)", ">"},  {"&", R"(\u0026)", "&"},
      {"\"", R"(\")", R"(\")"},  {"\\", R"(\\)", R"(\\)"}, {"\n", R"(\n)", R"(\n)"},
      {std::string_view("\0", 1), R"(\u0000)", R"(\u0000)"},
      {"\x1f", R"(\u001f)", R"(\u001f)"},                  {"\x7f", "\x7f", "\x7f"},
      {"é", "é", "é"},          {"\xff", R"(\ufffd)", R"(\ufffd)"},
      {"\u2028", R"(\u2028)", R"(\u2028)"},
  };
  for (const auto& piece : pieces) {
    for (size_t length = 0; length <= 20; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        std::string text(at, 'a');
        // Example: length 9 with at 8 puts eight a's in the first 8-byte word, so the piece is the
        // first byte handled after the word loop.
        text.append(piece.raw).append(length - at, 'b');
        for (bool html_safe : {true, false}) {
          std::string want = "\"";
          want.append(at, 'a').append(html_safe ? piece.html_safe : piece.plain).append(length - at, 'b');
          want += '"';
          ASSERT_EQ(EncodeText(text, html_safe), want) << "piece at " << at << " of " << length;
        }
      }
    }
  }
}

TEST(EncodeEscapeTest, Table) {
  struct {
    const char* name;
    std::string_view text;
    std::string_view html_safe;
    std::string_view plain;
  } cases[] = {
      {"html characters", "a<b>&c", R"("a\u003cb\u003e\u0026c")", R"("a<b>&c")"},
      {"quote and backslash", "\"\\", R"("\"\\")", R"("\"\\")"},
      {"named controls", "\n\r\t", R"("\n\r\t")", R"("\n\r\t")"},
      {"other controls", std::string_view("\x00\x01\x1f\b\f", 5), R"("\u0000\u0001\u001f\u0008\u000c")",
       R"("\u0000\u0001\u001f\u0008\u000c")"},
      {"delete and slash kept", "\x7f/", "\"\x7f/\"", "\"\x7f/\""},
      {"chinese kept", "中文 テスト", "\"中文 テスト\"", "\"中文 テスト\""},
      {"four-byte sequence kept", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\"", "\"\xF0\x9F\x98\x80\""},
      {"line separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")", R"("a\u2028b\u2029c")"},
      {"stray byte", "a\xff" "b", R"("a\ufffdb")", R"("a\ufffdb")"},
      {"cut sequence", "\xe4\xb8", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},
      {"overlong slash", "\xc0\xaf", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},
      {"encoded surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd")"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")",
       R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"empty", "", R"("")", R"("")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeText(c.text, true), c.html_safe);
    EXPECT_EQ(EncodeText(c.text, false), c.plain);
  }
}

TEST(EncodeEscapeTest, KeysAreEscapedLikeValues) {
  Value v(Object{{"<k>", Value("&")}});
  EXPECT_EQ(*Encode(v), R"({"\u003ck\u003e":"\u0026"})");
}

class EncodeLayoutTest : public ::testing::Test {
 protected:
  // The members are listed out of order; the expected texts show them written as a, b, c, d.
  Value sample_{Object{
      {"b", Value(Array{Value(1), Value(2.5), Value(Object{})})},
      {"a", Value(Object{{"x", Value()}, {"y", Value(Array{})}})},
      {"c", Value("s")},
      {"d", Value(true)},
  }};
};

TEST_F(EncodeLayoutTest, CompactHasNoBlanks) {
  EXPECT_EQ(*Encode(sample_), R"({"a":{"x":null,"y":[]},"b":[1,2.5,{}],"c":"s","d":true})");
}

TEST_F(EncodeLayoutTest, TwoSpaceIndent) {
  const char* expected = R"({
  "a": {
    "x": null,
    "y": []
  },
  "b": [
    1,
    2.5,
    {}
  ],
  "c": "s",
  "d": true
})";
  EXPECT_EQ(*Encode(sample_, {.indent = 2}), expected);
}

TEST_F(EncodeLayoutTest, WiderIndentScalesEveryLevel) {
  Value v(Array{Value(Array{Value(1)})});
  // Each level indents by depth times indent spaces: 4 at depth 1, 8 at depth 2.
  EXPECT_EQ(*Encode(v, {.indent = 4}), "[\n    [\n        1\n    ]\n]");
}

// Empty containers open and close on one line even when indented, because WriteList puts no
// newline when there are no items.
TEST_F(EncodeLayoutTest, ScalarsAndEmptyContainersStayOnOneLine) {
  for (int indent : {0, 2}) {
    EXPECT_EQ(*Encode(Value(), {.indent = indent}), "null");
    EXPECT_EQ(*Encode(Value(false), {.indent = indent}), "false");
    EXPECT_EQ(*Encode(Value("x"), {.indent = indent}), R"("x")");
    EXPECT_EQ(*Encode(Value(Object{}), {.indent = indent}), "{}");
    EXPECT_EQ(*Encode(Value(Array{}), {.indent = indent}), "[]");
  }
}

TEST_F(EncodeLayoutTest, KeysInByteOrder) {
  // "B" (0x42) sorts before every lowercase key, and "é" sorts last because its first byte is
  // above all ASCII bytes.
  Value v(Object{{"b", Value(1)}, {"é", Value(2)}, {"aa", Value(3)}, {"B", Value(4)}, {"a", Value(5)}});
  EXPECT_EQ(*Encode(v), R"({"B":4,"a":5,"aa":3,"b":1,"é":2})");
}

}  // namespace
}  // namespace qelvo::json

namespace qelvo::json {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx); "中文" is 6 bytes and 2 code
// points.
size_t CodePoints(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A table sizes its columns by EncodedWidth and writes Encode's text: the
// two must agree on every value, escapes and all.
TEST(EncodedWidthTest, CountsTheCodePointsEncodeWrites) {
  for (std::string text : {
           R"(null)", R"(true)", R"(false)", R"(0)", R"(-1.5e-7)", R"(12345678901234567890)", R"(1e300)",
           R"("")", R"("plain text longer than eight bytes")", R"("云主机 列表")",
           R"("<a href=\"x\">&amp;</a>")", R"("tab\tline\nreturn\rback\\slash")",
           R"("\u0000\u001f\u007f")", R"("\u2028 and \u2029")", R"("\ud83d\ude00 emoji")",
           R"("\ud800 lone")", R"([])", R"({})", R"([1,"a",null,[true,{}]])",
           R"({"b":{"c":[1,2,{"名":"值"}]},"a<":"x&"})", R"([["\"quoted\""],{"k\n":"v\t"}])",
       }) {
    auto doc = Document::DecodeFirst(text);
    ASSERT_TRUE(doc.ok()) << text;
    for (bool html_safe : {true, false}) {
      // Indent 0 only, because EncodedWidth adds just brackets, commas and colons and never counts
      // line breaks or indent spaces.
      EncodeOptions options{.indent = 0, .html_safe = html_safe};
      EXPECT_EQ(EncodedWidth(doc->root(), options), CodePoints(Encode(doc->root(), options)))
          << text << " html_safe=" << html_safe;
    }
  }
}

// A decoded document's texts are known to be valid UTF-8 and are copied
// between stops found 16 bytes a step: each stop, and each character that
// shares a lead byte with one, at every place in and across those blocks,
// must be written as the Value encoder writes it and measured as written.
TEST(ValidTextEncoding, EveryStopAtEveryOffsetIsWrittenAsForAValue) {
  const std::string stops[] = {
      "\"", "\\", "\n", "\r", "\t", std::string(1, '\0'), "\x1f", "\x7f", "<", ">", "&",
      "\xe2\x80\xa8",            // the line separators
      "\xe2\x80\xa9",
      "\xe2\x80\xa6",            // other characters led by 0xE2
      "\xe2\x82\xac",
      "\xe4\xb8\xad",            // CJK, two and four bytes
      "\xc3\xa9",
      "\xf0\x9f\x98\x80",
  };
  for (const std::string& stop : stops) {
    // A one-byte pad and a three-byte pad move the stop through different offsets; with 20
    // three-byte pads it lands up to 60 bytes in.
    for (const std::string& pad : {std::string("x"), std::string("\xe6\x96\x87")}) {
      for (size_t before = 0; before <= 20; ++before) {
        std::string text;
        for (size_t i = 0; i < before; ++i) text += pad;
        text += stop;
        // The tail has 18 - before % 18 items, alternating "y" and a line separator; before = 0
        // gives 36 bytes. Every text is at least 16 bytes long, so the 16-byte block path and its
        // overlapping last block are the ones used.
        for (size_t i = 0; i < 18 - before % 18; ++i) text += i % 2 == 0 ? "y" : "\xe2\x80\xa8";
        Value value(text);
        Value object(Object{{text, value}});
        // Encoding and then decoding makes the document's strings parser-read. Using the text as a
        // key as well sends it through WriteKey's valid-text path.
        auto doc = Document::DecodeFirst(*Encode(Value(Array{object, value})));
        ASSERT_TRUE(doc.ok());
        // Guards the premise: without this flag the checked path would run and the valid-text path
        // would go untested.
        ASSERT_TRUE(doc->root().valid_utf8());
        for (bool html_safe : {true, false}) {
          for (int indent : {0, 2}) {
            EncodeOptions options{.indent = indent, .html_safe = html_safe};
            EXPECT_EQ(Encode(doc->root(), options), *Encode(Value(Array{object, value}), options))
                << text << " html_safe=" << html_safe;
          }
          EncodeOptions options{.indent = 0, .html_safe = html_safe};
          EXPECT_EQ(EncodedWidth(doc->root(), options), CodePoints(Encode(doc->root(), options))) << text;
        }
      }
    }
  }
}

// Documents not read by the parser hold texts nobody checked: those are
// still repaired as they are written, also when copied into a list.
TEST(ValidTextEncoding, TextsOfDocumentsMadeFromValuesAreStillChecked) {
  Value invalid(std::string("a\xff\xe2\x80" "b\xed\xa0\x80"));
  Document from_value = Document::FromValue(Value(Array{invalid}));
  auto parsed = Document::DecodeFirst(R"(["\u4e2d"])");
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(from_value.root().valid_utf8());
  // A single unchecked element is enough to clear valid_utf8 on the list, so the whole list is
  // written with the check.
  Document list = Document::FromList({parsed->root().element(0), from_value.root().element(0)});
  EXPECT_FALSE(list.root().valid_utf8());
  // A default Ref next to a parsed element leaves the list marked valid.
  Document checked_list = Document::FromList({parsed->root().element(0), Document::Ref()});
  EXPECT_TRUE(checked_list.root().valid_utf8());
  const std::string want = R"(["a\ufffd\ufffd\ufffdb\ufffd\ufffd\ufffd"])";
  EXPECT_EQ(Encode(from_value.root()), want);
  EXPECT_EQ(Encode(list.root()), R"(["中","a\ufffd\ufffd\ufffdb\ufffd\ufffd\ufffd"])");
  EXPECT_EQ(EncodedWidth(list.root()), CodePoints(Encode(list.root())));
}

// Whole numbers are written straight into the output and measured without
// a text: each side of the limits of that path.
TEST(WholeNumberEncoding, NumbersAroundTheWholeNumberPathAreWrittenAndMeasuredAsBefore) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {7.0, "7"},
      {-7.0, "-7"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {1e15, "1000000000000000"},
      {-1e15, "-1000000000000000"},
      {9007199254740993.0, "9007199254740992"},
      {1e21, "1e+21"},
      {0.5, "0.5"},
      {-2.5e-7, "-2.5e-7"},
  };
  for (const auto& [number, want] : cases) {
    // The document is read from the expected text itself, so both reading and writing must
    // round-trip it unchanged.
    auto doc = Document::DecodeFirst(std::string("[") + want + "]");
    ASSERT_TRUE(doc.ok()) << want;
    EXPECT_EQ(*Encode(Value(number)), want);
    EXPECT_EQ(Encode(doc->root().element(0)), want);
    EXPECT_EQ(EncodedWidth(doc->root().element(0)), std::string_view(want).size()) << want;
    Document from_value = Document::FromValue(Value(number));
    EXPECT_EQ(Encode(from_value.root()), want);
  }
}

TEST(ValueEncoderTest, WritesWhatEncodeWritesOneValueAfterAnother) {
  // One encoder is reused: each Encode clears and rewrites the same buffer, so the returned view
  // is valid only until the next call and is compared right away.
  ValueEncoder encoder;
  for (std::string text : std::vector<std::string>{R"({"a":[1,2,"<x>"]})", R"([])", R"("短")",
                                                  R"({"long":")" + std::string(5000, 'z') + R"("})", R"(3.25)"}) {
    auto doc = Document::DecodeFirst(text);
    ASSERT_TRUE(doc.ok()) << text;
    EXPECT_EQ(encoder.Encode(doc->root()), Encode(doc->root()));
  }
}

}  // namespace
}  // namespace qelvo::json
