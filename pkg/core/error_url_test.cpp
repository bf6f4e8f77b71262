#include "pkg/core/error_url.h"

#include <gtest/gtest.h>

namespace qelvo::core {
namespace {

TEST(ErrorURL, LengthStopsAtBlanksAndQuotesAndNeedsABody) {
  struct Case {
    std::string_view text;
    size_t at, want;
  } cases[] = {
      {"get https://h/p?x=1: eof", 4, 16},
      {"\"http://h/p\" x", 1, 10},
      {"https://", 0, 0},
      {"ftp://h/p", 0, 0},
      {"httpx://h", 0, 0},
      {"https://h\tx", 0, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(URLLength(c.text, c.at), c.want) << c.text;
}

TEST(ErrorURL, StandardFormDropsQueryAndFragmentAndMasksPasswords) {
  struct Case {
    std::string_view url;
    std::optional<std::string> want;
  } cases[] = {
      {"https://h.example/p?a=1#f", "https://h.example/p"},
      {"https://u:pw@h/p?x", "https://u:xxxxx@h/p"},
      {"https://h/a|b", "https://h/a%7Cb"},
      {"https://h/p?", "https://h/p?"},
      {"https://h:x/p", std::nullopt},
      {"https://h/%zz", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StandardForm(c.url), c.want) << c.url;
}

}  // namespace
}  // namespace qelvo::core
