#include "pkg/base/query_escape.h"

#include <gtest/gtest.h>

namespace qelvo {
namespace {

TEST(QueryEscape, KeepsUnreservedAndEscapesEverythingElse) {
  struct Case {
    std::string_view in, want;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b", "a+b"},
      {"a+b&c=d", "a%2Bb%26c%3Dd"},
      {"/?#%", "%2F%3F%23%25"},
      {"*!'()", "%2A%21%27%28%29"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"},
      {std::string_view("\0\n\x7F\xFF", 4), "%00%0A%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(QueryEscape(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace qelvo
