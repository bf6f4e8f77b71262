#include "pkg/config/formats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qelvo::config {
namespace {

json::Value V(const char* s) { return json::Value(s); }
json::Value I(int64_t i) { return json::Value(i); }

json::Object Parse(std::string_view format, std::string_view text) {
  auto result = ParseSettings(format, text);
  EXPECT_TRUE(result.ok()) << format << ": " << (result.ok() ? "" : result.error().message());
  return result.ok() ? *result : json::Object();
}

std::string ParseError(std::string_view format, std::string_view text) {
  auto result = ParseSettings(format, text);
  EXPECT_FALSE(result.ok()) << format << ": " << text;
  return result.ok() ? "" : result.error().message();
}

TEST(FormatsTest, SupportedNames) {
  for (const char* name : {"json", "toml", "yaml", "yml", "properties", "props", "prop", "hcl",
                           "tfvars", "dotenv", "env", "ini"}) {
    EXPECT_TRUE(IsSupportedFormat(name)) << name;
  }
  for (const char* name : {"", "YAML", "xml", "conf", ".yaml"}) {
    EXPECT_FALSE(IsSupportedFormat(name)) << name;
  }
}

TEST(FormatsTest, YAMLTypesAndNesting) {
  json::Object got = Parse("yaml",
                           "s: text\nq: 'true'\ni: 0x1f\nf: 1.5\nb: True\nn: ~\nlist: [a, 1]\n"
                           "map:\n  inner: x\nblock: |\n  two\n  lines\nanchor: &a v\nalias: *a\n"
                           "tagged: !!str 12\n");
  EXPECT_EQ(got["s"], V("text"));
  EXPECT_EQ(got["q"], V("true"));
  EXPECT_EQ(got["i"], I(31));
  EXPECT_EQ(got["f"], json::Value(1.5));
  EXPECT_EQ(got["b"], json::Value(true));
  EXPECT_TRUE(got["n"].is_null());
  EXPECT_EQ(got["list"], json::Value(json::Array{V("a"), I(1)}));
  EXPECT_EQ(got["map"], json::Value(json::Object{{"inner", V("x")}}));
  EXPECT_EQ(got["block"], V("two\nlines\n"));
  EXPECT_EQ(got["alias"], V("v"));
  EXPECT_EQ(got["tagged"], V("12"));
  EXPECT_TRUE(Parse("yaml", "").empty());
  EXPECT_TRUE(Parse("yml", "# only a comment\n").empty());
}

TEST(FormatsTest, YAMLErrors) {
  EXPECT_EQ(ParseError("yaml", "- a\n"), "yaml: line 1: the document is not a mapping");
  EXPECT_EQ(ParseError("yaml", "a: b\n c: d: e\n").rfind("yaml: line ", 0), 0u);
  EXPECT_EQ(ParseError("yaml", "? [a]\n: b\n"), "yaml: line 1: mapping key is not a scalar");
  // Aliases that would expand beyond reason are refused, not expanded.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'h'; ++c) {
    bomb += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + static_cast<char>(c - 1);
    bomb += "]\n";
  }
  EXPECT_EQ(ParseError("yaml", bomb), "yaml: document expands to too many values");
  EXPECT_EQ(ParseError("yaml", "a: " + std::string(200, '[') + std::string(200, ']')),
            "yaml: too deeply nested");
}

TEST(FormatsTest, JSON) {
  json::Object got = Parse("json", R"({"a":"x","i":-3,"u":18446744073709551615,"f":0.5,
                                       "n":null,"l":[true],"o":{"k":"v"}})");
  EXPECT_EQ(got["a"], V("x"));
  EXPECT_EQ(got["i"], I(-3));
  EXPECT_EQ(got["u"], json::Value(18446744073709551615.0));
  EXPECT_EQ(got["f"], json::Value(0.5));
  EXPECT_TRUE(got["n"].is_null());
  EXPECT_EQ(got["l"], json::Value(json::Array{json::Value(true)}));
  EXPECT_EQ(got["o"], json::Value(json::Object{{"k", V("v")}}));
  EXPECT_TRUE(Parse("json", "null").empty());
  EXPECT_EQ(ParseError("json", "[1]"), "json: the document is not an object");
  EXPECT_NE(ParseError("json", "{\"a\":").find("parse error"), std::string::npos);
}

TEST(FormatsTest, TOML) {
  json::Object got = Parse("toml",
                           "a = \"x\"\ni = 7\nf = 2.5\nb = false\nd = 1979-05-27\n"
                           "l = [1, 2]\n[tbl]\nk = 'v'\n");
  EXPECT_EQ(got["a"], V("x"));
  EXPECT_EQ(got["i"], I(7));
  EXPECT_EQ(got["f"], json::Value(2.5));
  EXPECT_EQ(got["b"], json::Value(false));
  EXPECT_EQ(got["d"], V("1979-05-27"));
  EXPECT_EQ(got["l"], json::Value(json::Array{I(1), I(2)}));
  EXPECT_EQ(got["tbl"], json::Value(json::Object{{"k", V("v")}}));
  EXPECT_EQ(ParseError("toml", "a = \n").rfind("toml: line 1: ", 0), 0u);
  // Characters that cannot start a key in a table header are an error, not an abort.
  for (const char* text : {"[!]\n", "[.]\n", "[\x04]\n", "=[\x04" "1\nree\n"}) {
    EXPECT_EQ(ParseError("toml", text).rfind("toml: line 1: ", 0), 0u) << text;
  }
}

TEST(FormatsTest, INI) {
  json::Object got = Parse("ini",
                           "; comment\ntop = 1\nquoted = \"a b\"\n[sec]\nk: v ; note\nk2 = 'x'\n");
  EXPECT_EQ(got["top"], V("1"));
  EXPECT_EQ(got["quoted"], V("a b"));
  EXPECT_EQ(got["sec"], json::Value(json::Object{{"k", V("v")}, {"k2", V("x")}}));
  EXPECT_EQ(ParseError("ini", "ok = 1\nnot a pair\n"), "ini: line 2: could not parse");
}

TEST(FormatsTest, Properties) {
  json::Object got = Parse("properties",
                           "# comment\n! also a comment\na=1\nb : two words\nc three\n"
                           "d = long \\\n    value\ne\\ f = \\u4e2d\\t\nempty=\nwin=x\r\n");
  EXPECT_EQ(got["a"], V("1"));
  EXPECT_EQ(got["b"], V("two words"));
  EXPECT_EQ(got["c"], V("three"));
  EXPECT_EQ(got["d"], V("long value"));
  EXPECT_EQ(got["e f"], V("中\t"));
  EXPECT_EQ(got["empty"], V(""));
  EXPECT_EQ(got["win"], V("x"));
  EXPECT_EQ(ParseError("props", "a=\\u12"), "properties: invalid unicode escape");
}

TEST(FormatsTest, Dotenv) {
  json::Object got = Parse("env",
                           "# comment\nA=plain value # note\nexport B=\"x\\ny\" # c\nC='$NO \\n'\n"
                           "D=\nE: yaml-style\nF=a#b\n");
  EXPECT_EQ(got["A"], V("plain value"));
  EXPECT_EQ(got["B"], V("x\ny"));
  EXPECT_EQ(got["C"], V("$NO \\n"));
  EXPECT_EQ(got["D"], V(""));
  EXPECT_EQ(got["E"], V("yaml-style"));
  EXPECT_EQ(got["F"], V("a#b"));
  EXPECT_EQ(ParseError("dotenv", "A=1\nnot a pair\n"), "dotenv: line 2: expected KEY=VALUE");
  EXPECT_EQ(ParseError("dotenv", "A=\"open\n"), "dotenv: line 1: unterminated quoted value");
  EXPECT_EQ(ParseError("dotenv", "A='x' y\n"), "dotenv: line 1: text after the closing quote");
}

TEST(FormatsTest, HCL) {
  json::Object got = Parse("hcl",
                           "# comment\n// also\n/* block\ncomment */\n"
                           "s = \"a\\\"b\\u4e2d\"\ni = -12\nh = 0x10\nf = 1.5e3\nb = true\nn = null\n"
                           "l = [1, \"two\", [3],]\no = { k = \"v\", k2: 2 }\n"
                           "svc \"a\" { x = 1 }\nsvc \"b\" { y = 2 }\n"
                           "doc = <<EOT\nline one\n  line two\nEOT\n"
                           "ind = <<-EOT\n    trimmed\n    EOT\n");
  EXPECT_EQ(got["s"], V("a\"b中"));
  EXPECT_EQ(got["i"], I(-12));
  EXPECT_EQ(got["h"], I(16));
  EXPECT_EQ(got["f"], json::Value(1500.0));
  EXPECT_EQ(got["b"], json::Value(true));
  EXPECT_TRUE(got["n"].is_null());
  EXPECT_EQ(got["l"], json::Value(json::Array{I(1), V("two"), json::Value(json::Array{I(3)})}));
  EXPECT_EQ(got["o"], json::Value(json::Object{{"k", V("v")}, {"k2", I(2)}}));
  EXPECT_EQ(got["svc"], json::Value(json::Object{
                            {"a", json::Value(json::Object{{"x", I(1)}})},
                            {"b", json::Value(json::Object{{"y", I(2)}})}}));
  EXPECT_EQ(got["doc"], V("line one\n  line two\n"));
  EXPECT_EQ(got["ind"], V("trimmed\n"));
  EXPECT_EQ(Parse("tfvars", "region = \"eu\"")["region"], V("eu"));
}

TEST(FormatsTest, HCLErrors) {
  EXPECT_EQ(ParseError("hcl", "a = var.x\n"), "hcl: line 1: expected a literal value");
  EXPECT_EQ(ParseError("hcl", "a = 1\nb = \"open\n"), "hcl: line 2: unterminated text");
  EXPECT_EQ(ParseError("hcl", "blk {\n a = 1\n"), "hcl: line 3: unclosed block or object");
  EXPECT_EQ(ParseError("hcl", "a = [1 2]"), "hcl: line 1: expected ',' or ']'");
  EXPECT_EQ(ParseError("hcl", "a = 1x"), "hcl: line 1: invalid number");
  EXPECT_EQ(ParseError("hcl", "a = \"\\q\""), "hcl: line 1: invalid escape");
  EXPECT_EQ(ParseError("hcl", "a = " + std::string(100, '[')), "hcl: line 1: too deeply nested");
}

}  // namespace
}  // namespace qelvo::config
