#include "sandbox/common/json_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace qelvo::sandbox {
namespace {

std::string Nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(NestsAtMost, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    std::string text;
    size_t max;
    bool within;
  };
  const Case cases[] = {
      {"", 0, true},
      {"1", 0, true},
      {"[]", 0, false},
      {"[]", 1, true},
      {R"({"a":[{"b":[]}]})", 4, true},
      {R"({"a":[{"b":[]}]})", 3, false},
      {R"(["[[[[", "{{{{"])", 1, true},         // inside strings
      {R"(["\"[[[["])", 1, true},               // an escaped quote does not end the string
      {R"(["\\", [[]]])", 2, false},            // an escaped backslash does
      {"[]]]]]][", 1, true},                    // stray closers do not lend depth
      {Nested(512), 512, true},
      {Nested(513), 512, false},
      {std::string(200000, '['), 512, false},  // unclosed, as sent to crash a parser
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NestsAtMost(c.text, c.max), c.within) << c.text.substr(0, 40) << " max " << c.max;
  }
}

}  // namespace
}  // namespace qelvo::sandbox
