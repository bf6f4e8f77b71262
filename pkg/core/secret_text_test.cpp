/*
 * Tests maskSecretsInText on error texts that embed JSON bodies, then checks that a deeply nested
 * text cut short is read only once, then checks that sanitizeError both masks a quoted body and
 * cuts the query from URLs.
 */
#include "pkg/core/secret_text.h"

#include <gtest/gtest.h>

#include <string>

#include "pkg/core/telemetry.h"

namespace qelvo::core {
namespace {

TEST(MaskSecretsInText, MasksSecretMembersOfQuotedJSONOnly) {
  // Each case gives the input and the exact expected output, so spacing, escaped keys, braces
  // inside strings, cut bodies and non-JSON text must come back byte for byte apart from the
  // masked values.
  struct {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"failed answer", R"(status(400) body: {"code":"Bad","adminPass":"hunter2","n":1})",
       R"(status(400) body: {"code":"Bad","adminPass":"******","n":1})"},
      {"any kind of value, spacing kept",
       "x {\n \"token\" : {\"a\":[1,{\"b\":2}]} , \"sk\":12.5e3, \"pwd\": null }",
       "x {\n \"token\" : \"******\" , \"sk\":\"******\", \"pwd\": \"******\" }"},
      {"nested, in lists",
       R"(API 请求失败: status(500) body: {"returnObj":{"list":[{"apiKey":"k1"},{"name":"n"}]}})",
       R"(API 请求失败: status(500) body: {"returnObj":{"list":[{"apiKey":"******"},{"name":"n"}]}})"},
      {"a secret inside a secret", R"({"credential":{"password":"p"},"x":"y"})", R"({"credential":"******","x":"y"})"},
      {"escaped key", R"({"admin\u0050ass":"p"})", R"({"admin\u0050ass":"******"})"},
      {"braces and quotes inside strings", R"({"note":"{\"token\":\"q\"}","token":"t"})",
       R"({"note":"{\"token\":\"q\"}","token":"******"})"},
      {"not secrets", R"({"passengerCount":2,"skuID":"s","tokenizer":"t"})",
       R"({"passengerCount":2,"skuID":"s","tokenizer":"t"})"},
      {"two attempts",
       "All attempts fail:\n#1: status(503) body: {\"token\":\"a\"}\n#2: status(503) body: {\"token\":\"b\"}",
       "All attempts fail:\n#1: status(503) body: {\"token\":\"******\"}\n"
       "#2: status(503) body: {\"token\":\"******\"}"},
      {"cut body: what was read is masked", R"(status(502) body: {"password":"abc","x":[1,2)",
       R"(status(502) body: {"password":"******","x":[1,2)"},
      {"cut inside the secret", R"(status(502) body: {"a":1,"password":"abc)",
       R"(status(502) body: {"a":1,"password":"******")"},
      {"not JSON", "status(502) body: <html>{password}</html>", "status(502) body: <html>{password}</html>"},
      {"lone braces", "{{{ }}} {", "{{{ }}} {"},
      {"no JSON", "Post \"https://h/p\": refused", "Post \"https://h/p\": refused"},
  };
  // In the cut cases the value is replaced up to the cut and nothing is added to close the object
  // or array.
  for (const auto& c : cases) {
    EXPECT_EQ(maskSecretsInText(c.text), c.want) << c.name;
  }
}

// A text of nested objects cut at every depth is read once, not once per
// brace; a quadratic walk would take minutes here.
TEST(MaskSecretsInText, DeepCutTextsAreReadOnce) {
  std::string text;
  // Each level opens an object and an array and never closes them, so each later brace lies inside
  // the walk begun at the first one.
  for (int i = 0; i < 200000; ++i) text += "{\"a\":[0,";
  text += "{\"token\":\"t\"}";
  // The last 4 bytes are the quoted t plus the closing brace; the expected text swaps the quoted t
  // for the mask and keeps the brace, while all the outer levels stay cut.
  std::string want = text.substr(0, text.size() - 4) + "\"******\"}";
  EXPECT_EQ(maskSecretsInText(text), want);
}

TEST(SanitizeError, MasksTheBodyAndCutsURLs) {
  // This message holds two URLs, one in the request line and one as a body value, plus a secret
  // member in the body.
  Error err(
      R"(API 请求失败: Post "https://h/p?Sig=1": status(400) body: {"adminPass":"x","url":"https://h/q?token=1"})");
  // Both URL queries are removed in the same pass that masks adminPass, and the rest of the
  // message is unchanged.
  EXPECT_EQ(sanitizeError(err),
            R"(API 请求失败: Post "https://h/p": status(400) body: {"adminPass":"******","url":"https://h/q"})");
}

}  // namespace
}  // namespace qelvo::core
