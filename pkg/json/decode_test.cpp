/*
 * Checks that Decode, DecodeFirst and Document::DecodeFirst read text alike. Every number becomes
 * a double: oversized integers round to the nearest one, and negative zero keeps its sign.
 * Duplicate keys keep the last value, invalid UTF-8 and lone surrogate escapes become U+FFFD, and
 * malformed, trailing or too deeply nested input fails with fixed messages. Round trips through
 * Encode check its canonical text and that every option setting decodes back to the same Value.
 */
#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "pkg/json/json.h"
#include "pkg/json/messages.h"

namespace qelvo::json {
namespace {

// Uses EXPECT, not ASSERT, so that it can return a value; on failure it returns a null Value, so
// the caller's comparison fails as well instead of reading a missing result.
Value MustDecode(std::string_view text) {
  auto decoded = Decode(text);
  EXPECT_TRUE(decoded.ok()) << text << ": " << (decoded.ok() ? "" : decoded.error().message());
  return decoded.ok() ? *decoded : Value();
}

TEST(DecodeTest, AllKindsWithNumbersAsDoubles) {
  Value v = MustDecode(R"({"a":[1,"x",true,false,null,{"b":-2.5e3}],"c":{}})");
  Value expected(Object{
      {"a", Value(Array{Value(1.0), Value("x"), Value(true), Value(false), Value(),
                        Value(Object{{"b", Value(-2500.0)}})})},
      {"c", Value(Object{})},
  });
  EXPECT_EQ(v, expected);
  // The integer literal 1 must come out as a double, not as an integer kind.
  EXPECT_TRUE(v.find("a")->as_array()[0].is_double());
}

TEST(DecodeTest, IntegersBeyond64BitsBecomeTheNearestDouble) {
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"9007199254740993", 9007199254740992.0},
      {"18446744073709551615", 18446744073709551615.0},
      {"-9223372036854775809", -9223372036854775809.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  // Each number is decoded alone and again inside an array inside an object, so the rounding is
  // checked in both places.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Value scalar = MustDecode(c.text);
    ASSERT_TRUE(scalar.is_double());
    EXPECT_EQ(scalar.as_double(), c.value);
    Value nested = MustDecode(std::string(R"({"k":[)") + c.text + "]}");
    EXPECT_EQ(nested.find("k")->as_array()[0].as_double(), c.value);
  }
}

TEST(DecodeTest, NegativeZeroStaysNegative) {
  // signbit is needed because -0.0 == 0.0, so an equality check could not tell the two zeros
  // apart.
  for (const char* text : {"-0", "-0.0", "-0e3"}) {
    SCOPED_TRACE(text);
    Value v = MustDecode(text);
    ASSERT_TRUE(v.is_double());
    EXPECT_TRUE(std::signbit(v.as_double()));
  }
  EXPECT_FALSE(std::signbit(MustDecode("0").as_double()));
}

TEST(DecodeTest, DuplicateKeysKeepTheLastValue) {
  EXPECT_EQ(MustDecode(R"({"a":1,"b":0,"a":2})"), Value(Object{{"a", Value(2)}, {"b", Value(0)}}));
  // Also when the later value is a container holding an oversized integer.
  Value big = MustDecode(R"({"a":1,"a":[123456789012345678901234567890]})");
  EXPECT_EQ(*big.find("a"), Value(Array{Value(1.2345678901234568e29)}));
}

TEST(DecodeTest, StringEscapesAndText) {
  EXPECT_EQ(MustDecode(R"("\u00e9\ud83d\ude00\n\"\\\/\u003c")"), Value("é😀\n\"\\/<"));
  EXPECT_EQ(MustDecode("\"中文\""), Value("中文"));
}

TEST(DecodeTest, InvalidUTF8InStringsBecomesReplacementCharacters) {
  // The literal is split after \xff so that the 'b' is not read as more hex digits; the one
  // invalid byte 0xFF becomes the three bytes of U+FFFD.
  EXPECT_EQ(MustDecode("[\"a\xff" "b\"]"), Value(Array{Value("a\xEF\xBF\xBD" "b")}));
}

// A lone surrogate escape stands for no character: one U+FFFD each, as an
// invalid byte, while pairs and escaped backslashes before a 'u' are left.
TEST(DecodeTest, LoneSurrogateEscapesBecomeReplacementCharacters) {
  const std::string kFFFD = "\xEF\xBF\xBD";
  struct {
    std::string_view text;
    std::string want;
  } cases[] = {
      {R"(["\ud800"])", kFFFD},
      {R"(["\udfff"])", kFFFD},
      {R"(["a\ud800b"])", "a" + kFFFD + "b"},
      {R"(["\ud800\u0041"])", kFFFD + "A"},
      {R"(["\ud800\ud800\udc00"])", kFFFD + "\xF0\x90\x80\x80"},
      {R"(["\udc00\ud800"])", kFFFD + kFFFD},
      {R"(["\ud800\n"])", kFFFD + "\n"},
      {R"(["\\ud800"])", "\\ud800"},
      {R"(["\"\ud800"])", "\"" + kFFFD},
      {"[\"\\ud800\xff\"]", kFFFD + kFFFD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MustDecode(c.text), Value(Array{Value(c.want)}));
    // The document path must agree; the last case's raw 0xFF makes it replace invalid bytes and
    // parse again.
    auto doc = Document::DecodeFirst(std::string(c.text));
    ASSERT_TRUE(doc.ok()) << doc.error().message();
    EXPECT_EQ(doc->root().ToValue(), Value(Array{Value(c.want)}));
  }
  // Keys too, and what fails after the repair still fails with its own words.
  EXPECT_EQ(MustDecode(R"({"\udbff":1})"), Value(Object{{kFFFD, Value(1)}}));
  // ZZZZ is not hex, so after the lone surrogate is repaired the string still fails with the
  // bad-escape message.
  auto bad = Decode(R"(["\ud800\uZZZZ"])");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), messages::kBadEscape);
}

// Decode wants exactly one value; DecodeFirst stops after the first one.
TEST(DecodeTest, TrailingDataDecodeVersusDecodeFirst) {
  // Texts holding a NUL get an explicit length so the byte is part of the view; the messages print
  // it as '\x00'.
  struct {
    std::string_view text;
    const char* decode_error;  // nullptr: Decode succeeds
    Value first;
  } cases[] = {
      {"{} x", "invalid character 'x' after top-level value", Value(Object{})},
      {"1 2", "invalid character '2' after top-level value", Value(1.0)},
      {"[1] [2]", "invalid character '[' after top-level value", Value(Array{Value(1)})},
      {R"({"a":1}{"b":2})", "invalid character '{' after top-level value", Value(Object{{"a", Value(1)}})},
      {R"("a" "b)", "invalid character '\"' after top-level value", Value("a")},
      {"123456789012345678901234567890 x", "invalid character 'x' after top-level value",
       Value(1.2345678901234568e29)},
      {std::string_view("1\0", 2), "invalid character '\\x00' after top-level value", Value(1.0)},
      {"{}\n", nullptr, Value(Object{})},
      {"  [1]  ", nullptr, Value(Array{Value(1)})},
      {"\t\r\n null \n", nullptr, Value()},
  };
  // Every case has a complete first value, so DecodeFirst succeeds even where Decode fails; in "a"
  // "b the unterminated second string is never read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = Decode(c.text);
    if (c.decode_error == nullptr) {
      ASSERT_TRUE(decoded.ok()) << decoded.error().message();
      EXPECT_EQ(*decoded, c.first);
    } else {
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error().message(), c.decode_error);
    }
    auto first = DecodeFirst(c.text);
    ASSERT_TRUE(first.ok()) << first.error().message();
    EXPECT_EQ(*first, c.first);
  }
}

TEST(DecodeTest, ErrorsOnInvalidOrEmptyInput) {
  // Empty or blank input is an unexpected end. A well-formed number beyond double's range, as in
  // [1e400], is a bad number. [1 -2] is a structure error because the blank splits it into two
  // values with no comma.
  struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", messages::kUnexpectedEnd},
      {" \n ", messages::kUnexpectedEnd},
      {"[1,2", messages::kUnexpectedEnd},
      {R"({"a":"x)", messages::kUnexpectedEnd},
      {"x", "invalid character 'x' looking for beginning of value"},
      {"}", "invalid character '}' looking for beginning of value"},
      {std::string_view("\0", 1), "invalid character '\\x00' looking for beginning of value"},
      {"[1,]", messages::kBadStructure},
      {R"({"a" 1})", messages::kBadStructure},
      {"[1 2]", messages::kBadStructure},
      {"[01]", messages::kBadNumber},
      {"[1e400]", messages::kBadNumber},
      {"-", messages::kBadNumber},
      {"[tru]", messages::kBadLiteral},
      {"nul", messages::kBadLiteral},
      {"\"a\nb\"", messages::kControlInString},
      {R"(["\x"])", messages::kBadEscape},
      // Tokens glued together make one malformed number or literal.
      {"[1true]", messages::kBadNumber},
      {"[1-2]", messages::kBadNumber},
      {"[1.5.3]", messages::kBadNumber},
      {"[truefalse]", messages::kBadLiteral},
      {"[true1]", messages::kBadLiteral},
      {"true-", messages::kBadLiteral},
      {"[1 -2]", messages::kBadStructure},
      {"[x]", messages::kBadStructure},
      // The parser underneath would skip a byte-order mark and end at NUL.
      {"\xEF\xBB\xBF{}", "invalid character '\\xef' looking for beginning of value"},
      {std::string_view("[1,\0]", 5), messages::kBadStructure},
  };
  // Decode and DecodeFirst must fail with the same message, since none of these texts has a valid
  // first value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = Decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().message(), c.message);
    auto first = DecodeFirst(c.text);
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().message(), c.message);
  }
}

TEST(DecodeTest, NestingIsLimitedTo1024Levels) {
  // Wraps the number 1 in depth openings and closings, so nested(2, "[", "]") is "[[1]]".
  auto nested = [](int depth, std::string_view open, std::string_view close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  for (auto [open, close] : {std::pair{"[", "]"}, std::pair{R"({"a":)", "}"}}) {
    SCOPED_TRACE(open);
    // 1024 levels is the deepest text accepted, and 1025 already fails with the depth message.
    EXPECT_TRUE(Decode(nested(1024, open, close)).ok());
    for (int depth : {1025, 5000}) {
      auto decoded = Decode(nested(depth, open, close));
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error().message(), messages::kTooDeep);
    }
  }
}

TEST(RoundTripTest, DecodeThenEncodeGivesCanonicalText) {
  struct {
    const char* input;
    const char* compact;
  } cases[] = {
      {R"( { "b" : [ 1 , 2.50, -0.001, 1E-7, 1e21, "x<y" ], "a" : null } )",
       R"({"a":null,"b":[1,2.5,-0.001,1e-7,1e+21,"x\u003cy"]})"},
      {R"("\u2028\u0001")", R"("\u2028\u0001")"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"[1e-6, 0.0000001, 100000000000000000000000]", "[0.000001,1e-7,1e+23]"},
  };
  for (const auto& c : cases) {
    auto encoded = Encode(MustDecode(c.input));
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(*encoded, c.compact);
  }
}

TEST(RoundTripTest, EncodeThenDecodeGivesTheSameValue) {
  Value v(Object{
      {"numbers", Value(Array{Value(0.1), Value(1e300), Value(5e-324), Value(-1.5e-7), Value(1e21),
                              Value(int64_t{42}), Value(123456789.125)})},
      {"texts", Value(Array{Value("中文"), Value("<&>"), Value("\t\n\x01\"\\"), Value("\u2028")})},
      {"nested", Value(Object{{"", Value(Array{})}, {"x", Value(Object{})}, {"n", Value()}})},
      {"flags", Value(Array{Value(true), Value(false)})},
  });
  // Every pairing of indent and html_safe must decode back to v, whatever blanks and escapes each
  // one writes.
  for (int indent : {0, 2}) {
    for (bool html_safe : {true, false}) {
      auto encoded = Encode(v, {.indent = indent, .html_safe = html_safe});
      ASSERT_TRUE(encoded.ok());
      EXPECT_EQ(MustDecode(*encoded), v) << *encoded;
    }
  }
}

}  // namespace
}  // namespace qelvo::json
