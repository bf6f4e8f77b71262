/*
 * Checks that a Document, whether read from text, built from a Value or made from a list of refs,
 * agrees with json::DecodeFirst and the Value encoder: the same values, the same error messages
 * and the same encoded text. Most checks go through ExpectSameAsDecodeFirst. It is fed fixed
 * texts, deep nesting, large objects in several key orders, and random texts from TextMaker, whose
 * fixed seed makes every run see the same inputs. Other tests cover lookup by key, CopyCost,
 * in-place reading that keeps views into the caller's text, chunked writing to a sink, and the
 * double formatting helpers.
 */
#include "pkg/json/document.h"
#include "pkg/json/document_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "pkg/json/json.h"

namespace qelvo::json {
namespace {

// Two-space indent, so each comparison also covers line breaks and nesting depth, not only compact
// text.
EncodeOptions Indented() {
  EncodeOptions options;
  options.indent = 2;
  return options;
}

// A list of copies holds the values it was made from, also once the
// document they came from is gone.
TEST(Document, ListOfCopies) {
  // The source is held through a unique_ptr so it can be destroyed before the list is read; the
  // expected values are taken as Values while it still lives.
  auto source = std::make_unique<Result<Document>>(Document::DecodeFirst(
      R"({"a":[1,-0.5,"x\u00e9\n",null,true,{"z":{"k":[]},"b":"<&>","b":"dup"}],"e":{},"s":""})"));
  ASSERT_TRUE(source->ok());
  Document::Ref root = (*source)->root();
  // The picks mix a container, a string with escapes, an object with a duplicate key, an empty
  // object, an empty string and the whole root, which holds all the others again.
  std::vector<Document::Ref> picked = {root.find("a"), root.find("a").element(2), root.find("a").element(5),
                                       root.find("e"), root.find("s"), root};
  Array want;
  for (Document::Ref r : picked) want.push_back(r.ToValue());
  Document list = Document::FromList(picked);
  // From here on, any part of the list that still pointed into the source would read freed memory.
  source.reset();
  EXPECT_TRUE(list.root().ToValue() == Value(want));
  for (const EncodeOptions& options : {EncodeOptions{}, Indented()}) {
    EXPECT_EQ(Encode(list.root(), options), *Encode(Value(want), options));
  }
}

// Each text is checked against DecodeFirst: accepted texts must give equal values and encodings,
// refused ones the same message.
TEST(Document, ReadsWhatDecodeReads) {
  const char* texts[] = {
      R"({"b":1,"a":[true,false,null],"c":{"z":"x","y":[]}})",
      "  \n\t[1, -0, 0.5, 1e6, 1E-7, 123456789012345678901234567890, -1.25e+300]  ",
      R"({"k":1,"k":2,"j":{"k":3},"k":4})",  // the last duplicate wins
      R"({"":0,"é":1,"e":2,"\u00e9x":3,"Z":4})",
      R"(["a\"b\\c\/d\b\f\n\r\t", "\u003c\u0026\u003e", "\ud83d\ude00", "\u0000x", "\u4e2d\u6587"])",
      R"({"\u0061b":1,"ab":2})",  // escaped and plain spellings of one key
      "[\"\xe2\x80\xa8 line separator\", \"<tag> & more\"]",
      "{\"bad\":\"\xff\xfe ok \xc3\"}",     // invalid UTF-8 becomes U+FFFD
      // So does a lone surrogate escape.
      "[\"\\ud800\"]", "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]", "{\"\\ud800\":[\"\\udbff\\udfff\\udfff\"]}",
      "[{}] trailing text is ignored",
      "{\"a\":1}}",
      "[1e-400, 4.9e-324]",                // underflow: left to Decode
      // Refused, with Decode's words.
      "", "   ", "[", "{\"a\":}", "[1,]", "{\"a\" 1}", "[01]", "[1.]", "[-]", "[tru]", "[nul]",
      "[\"\x01\"]", "[\"\\x\"]", "[\"\\ud800\\uZZZZ\"]",
      "[\"abc", "[1e400]", "\xEF\xBB\xBF[1]", "[1]\0", "x", "{\"a\":1]",
      // Scalars at the top go through Decode entirely.
      "\"text\"", "12", "true", "null", "12abc",
  };
  for (const char* text : texts) ExpectSameAsDecodeFirst(text);
  // This text is built with its length of seven bytes, so the NUL inside the quotes reaches both
  // decoders; read through a const char* it would stop at the NUL.
  ExpectSameAsDecodeFirst(std::string("[\"a\0b\"]", 7));
}

// Read in place, a document takes what Decode takes (the one value, blanks
// around it) to the same values, with the same errors, and its strings
// without escapes are views into the text itself.
TEST(Document, ReadInPlaceAsDecodeReads) {
  const std::string texts[] = {
      R"({"b":1,"a":["x",{"k":"v"}]})", " [1, \"\\u00e9\", {}]\n", "{\"a\":1} trailing", "[1]]",
      "{\"bad\":\"\xff\"}", "\"text\"", "12", "", "[", "{\"a\":}",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto value = Decode(text);
    auto doc = Document::DecodeInPlace(text);
    // Success must match before messages or values are compared; ASSERT stops this text's checks
    // on a mismatch.
    ASSERT_EQ(doc.ok(), value.ok());
    if (!value.ok()) {
      EXPECT_EQ(doc.error().message(), value.error().message());
      continue;
    }
    EXPECT_TRUE(doc->root().ToValue() == *value);
  }
  // Declared before the document and outliving it, because an in-place document keeps views into
  // this buffer.
  const std::string text = R"({"name":"vpc-1"})";
  auto doc = Document::DecodeInPlace(text);
  ASSERT_TRUE(doc.ok());
  // The whole text counts: R"({"name":"vpc-1"})" is 1 + 6 + 1 + 7 + 1 = 16 bytes.
  EXPECT_EQ(doc->text_size(), text.size());
  std::string_view name = doc->root().find("name").as_string();
  // A string without escapes must point into the caller's buffer rather than into a copy.
  EXPECT_TRUE(name.data() >= text.data() && name.data() < text.data() + text.size()) << "not copied";
}

TEST(Document, KeepsDecodesDepthLimit) {
  // Three depths in a row, so whatever Decode does at each of them, the document must do too,
  // errors included.
  for (size_t depth : {1023u, 1024u, 1025u}) {
    ExpectSameAsDecodeFirst(std::string(depth, '[') + std::string(depth, ']'));
    std::string objects;
    // Depth 2 gives {"a":{"a":1}}; the objects nest through a key, the arrays directly.
    for (size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += '1';
    objects.append(depth, '}');
    ExpectSameAsDecodeFirst(objects);
  }
}

// Objects past the small-object sort, in the layouts that hurt one sort or
// another: ascending, descending, organ pipe, shuffled, with duplicates
// whose last must win, keys sharing first bytes and prefixes.
TEST(Document, OrdersLargeObjectsAsDecodeDoes) {
  // Example: i = 10 gives "k" + "3" + "x" + "10" = "k3x10". The i % 7 digit makes many keys share
  // their first bytes, and the x's vary their lengths.
  auto key = [](size_t i) {
    std::string k(1, 'k');
    k += std::to_string(i % 7);
    k.append(i % 3, 'x');
    k += std::to_string(i);
    return k;
  };
  for (size_t count : {33u, 64u, 65u, 1000u, 5000u}) {
    std::vector<size_t> layouts[4];
    for (size_t i = 0; i < count; ++i) {
      layouts[0].push_back(i);
      layouts[1].push_back(count - 1 - i);
      // Organ pipe: for count 33 the order is 0, 32, 1, 31, 2, 30 and so on, alternating between
      // the two ends.
      layouts[2].push_back(i % 2 == 0 ? i / 2 : count - 1 - i / 2);
      // Multiplying by 7919 modulo count scatters the indexes; for count 33, i = 1 gives 32 and i
      // = 2 gives 31.
      layouts[3].push_back((i * 7919) % count);
    }
    for (const auto& layout : layouts) {
      std::string text = "{";
      for (size_t n = 0; n < layout.size(); ++n) {
        // Every fifth member repeats an earlier key with a new value.
        size_t i = n % 5 == 4 ? layout[n / 2] : layout[n];
        text += '"';
        text += key(i);
        text += "\":";
        text += std::to_string(n);
        text += ',';
      }
      // Replaces the comma after the last member, so the text never ends with a trailing comma.
      text.back() = '}';
      SCOPED_TRACE(text.substr(0, 80));
      ExpectSameAsDecodeFirst(text);
    }
  }
}

// Random documents of every kind of value, written with random spacing,
// escapes and duplicate keys.
class TextMaker {
 public:
  explicit TextMaker(unsigned seed) : rng_(seed) {}

  // Returns the text of one random value. Below depth 4 all seven cases can be picked; from depth
  // 4 on only the five scalar cases can, which ends the recursion. Cases 3 and 4 both give a
  // string.
  std::string Value(int depth) {
    switch (Pick(depth > 3 ? 5 : 7)) {
      case 0: return "null";
      case 1: return Pick(2) ? "true" : "false";
      case 2: return Number();
      case 3:
      case 4: return String();
      case 5: {
        std::string out = "[";
        out += Space();
        // From 0 to 4 elements; an empty array still gets a possible blank between its brackets.
        for (int i = 0, n = Pick(5); i < n; ++i) {
          if (i > 0) out += ',';
          out += Space();
          out += Value(depth + 1);
          out += Space();
        }
        return out + "]";
      }
      default: {
        std::string out = "{";
        out += Space();
        // From 0 to 5 members. Seven keys are shared by every object, so a duplicate key is
        // common.
        for (int i = 0, n = Pick(6); i < n; ++i) {
          if (i > 0) out += ',';
          out += Space();
          out += Key();
          out += Space();
          out += ':';
          out += Space();
          out += Value(depth + 1);
        }
        return out + "}";
      }
    }
  }

 private:
  // A uniform draw in [0, n); every bound passed to it must equal the size of the table it
  // indexes.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // A single blank, one time in three, picked from space, newline and tab; otherwise nothing.
  std::string Space() { return std::string(Pick(3) == 0 ? 1 : 0, " \n\t"[Pick(3)]); }
  std::string Key() {
    static const char* keys[] = {"\"a\"", "\"b\"", "\"B\"", "\"\\u0061\"", "\"ab\"", "\"\"", "\"\xe4\xb8\xad\""};
    return keys[Pick(7)];
  }
  std::string Number() {
    static const char* numbers[] = {"0", "-0", "1", "-17", "3.25", "1e21", "1e-7", "123456", "1e6",
                                    "0.1", "9007199254740993", "-2.5E+3", "1.7976931348623157e308"};
    return numbers[Pick(13)];
  }
  std::string String() {
    static const char* parts[] = {"x", " ", "\\n", "\\\"", "\\u00e9", "\xc3\xa9", "<", "&", "\\t",
                                  "\\ud83d\\ude00", "\xe2\x80\xa9", "\\/", "\xff"};
    std::string out = "\"";
    // From 0 to 4 parts. Some parts are raw bytes that are not valid UTF-8, so the decoders'
    // repair is exercised too.
    for (int i = 0, n = Pick(5); i < n; ++i) out += parts[Pick(13)];
    return out + "\"";
  }

  std::mt19937 rng_;
};

TEST(Document, ReadsRandomDocumentsAsDecodeDoes) {
  TextMaker maker(20241217);
  for (int i = 0; i < 2000; ++i) {
    // Two values wrapped in an array keep the top level a container, so the document's own reader
    // is used rather than handing the whole text to Decode.
    std::string text = "[";
    text += maker.Value(0);
    text += ',';
    text += maker.Value(0);
    text += ']';
    ExpectSameAsDecodeFirst(text);
    // Cut short, the text must fail as it fails for Decode.
    ExpectSameAsDecodeFirst(text.substr(0, text.size() / 2));
  }
}

TEST(Document, FindsMembersByKeyInByteOrder) {
  auto doc = Document::DecodeFirst(R"({"zeta":1,"alpha":{"x":[10,20,{"y":"deep"}]},"Beta":true,"alpha2":null})");
  ASSERT_TRUE(doc.ok());
  Document::Ref root = doc->root();
  ASSERT_EQ(root.size(), 4u);
  std::vector<std::string> keys;
  for (size_t i = 0; i < root.size(); ++i) keys.emplace_back(root.member(i).key());
  // Members come back sorted by byte: uppercase "Beta" before lowercase "alpha", and "alpha"
  // before "alpha2" because it is a prefix of it.
  EXPECT_EQ(keys, (std::vector<std::string>{"Beta", "alpha", "alpha2", "zeta"}));
  EXPECT_EQ(root.find("zeta").as_double(), 1.0);
  EXPECT_TRUE(root.find("alpha2").is_null());
  // A missing key yields a Ref that reads as null, not an error.
  EXPECT_TRUE(root.find("missing").is_null());
  Document::Ref x = root.find("alpha").find("x");
  ASSERT_TRUE(x.is_array());
  EXPECT_EQ(x.size(), 3u);
  EXPECT_EQ(x.element(1).as_double(), 20.0);
  EXPECT_EQ(x.element(2).find("y").as_string(), "deep");
  EXPECT_TRUE(x.find("y").is_null());  // not an object
  // One per value and per member, as query::CopyCost counts a Value.
  EXPECT_EQ(root.CopyCost(), 16u);
}

TEST(Document, FromValueHoldsTheValue) {
  Value v(Object{{"list", Array{1.5, "text", nullptr, true, Object{{"k", "v"}}}}, {"empty", Object{}}});
  Document doc = Document::FromValue(v);
  EXPECT_TRUE(doc.root().ToValue() == v);
  EXPECT_EQ(Encode(doc.root(), Indented()), *Encode(v, Indented()));
}

TEST(Document, EncodesInChunksToASink) {
  std::string text = "[";
  // Over 30 bytes per item once indented, about 3 MB in all, well past the encoder's chunk of 1 <<
  // 20 bytes, so the sink must be called more than once.
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) text += ',';
    text += "{\"name\":\"item<";
    text += std::to_string(i);
    text += ">\"}";
  }
  text += "]";
  auto doc = Document::DecodeFirst(text);
  ASSERT_TRUE(doc.ok());
  std::string joined;
  int chunks = 0;
  Status s = EncodeTo(doc->root(), Indented(), [&](std::string_view chunk) {
    joined += chunk;
    ++chunks;
    return Status::Ok();
  });
  ASSERT_TRUE(s.ok());
  EXPECT_GT(chunks, 1);
  // The joined chunks must equal the Value encoder's text for the same input.
  EXPECT_EQ(joined, *Encode(*json::DecodeFirst(text), Indented()));

  // This sink refuses every chunk; the encoder stops calling it after the first failure and
  // returns that failure's message.
  Status failed = EncodeTo(doc->root(), Indented(), [](std::string_view) { return Status(Error("full")); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "full");
}

TEST(AppendDouble, WritesWhatTheFormatFunctionsWrite) {
  std::vector<double> values = {0.0, -0.0, 1, -1, 42, 999999, 1e6, -1e6, 123456789, 1e15, 1e20, 1e21,
                                9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 0.5, -2.25,
                                1e-7, 3e300, 5e-324};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    // rng() >> 11 leaves a 53-bit integer, which a double holds exactly; it is then scaled by a
    // power of two from 2^-60 to 2^59.
    values.push_back(std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 60));
    // Whole numbers from -2000000 to 1999999, which the formatters may write without an exponent.
    values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 4000000) - 2000000));
  }
  for (double d : values) {
    std::string json, plain;
    // The append and format functions take separate paths and must produce identical text for
    // every value.
    AppendDoubleJSON(d, &json);
    AppendDoubleDefault(d, &plain);
    EXPECT_EQ(json, FormatDoubleJSON(d)) << d;
    EXPECT_EQ(plain, FormatDoubleDefault(d)) << d;
  }
}

}  // namespace
}  // namespace qelvo::json
