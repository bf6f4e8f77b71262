/*
 * Checks ParseRetries against accepted and rejected setting texts, and MayRepeat against a read
 * and a change with and without a usable clientToken.
 */
#include "pkg/action/retries.h"

#include <gtest/gtest.h>

#include <string>

#include "pkg/base/strings.h"

namespace qelvo::action {
namespace {

TEST(ParseRetriesTest, AWholeNumberOfAtMostNineDigits) {
  struct Case {
    std::string text;
    int want;  // -1: an error
  } cases[] = {
      {"", 0},      {"0", 0},         {"2", 2},           {" 3 ", 3},   {"10", 10},  {"999999999", 999999999},
      {"-1", -1},   {"1.5", -1},      {"two", -1},        {"2x", -1},   {"0x2", -1}, {"1000000000", -1},
      {"+1", -1},   {std::string(400, '9'), -1},
  };
  for (const auto& c : cases) {
    auto n = ParseRetries(c.text);
    // Every rejected text gets the same message, with the text quoted as given, before trimming.
    if (c.want < 0) {
      ASSERT_FALSE(n.ok()) << c.text;
      EXPECT_EQ(n.error().message(),
                "重试次数（QELVO_RETRIES 或配置项 retries）" + Quote(c.text) + " 无效，应为不超过 9 位的非负整数");
      continue;
    }
    ASSERT_TRUE(n.ok()) << c.text << ": " << n.error().message();
    EXPECT_EQ(*n, c.want) << c.text;
  }
}

TEST(MayRepeatTest, AChangeOnlyWithAClientToken) {
  // The read and the change differ only in name and method, so the method is what sets their
  // different answers.
  ActionSpec read{"net", "DescribeVpcs", "GET", "/v", "net", {}};
  ActionSpec change{"net", "CreateVpc", "POST", "/v", "net", {}};
  struct Case {
    const ActionSpec* action;
    json::Object params;
    bool want;
  } cases[] = {
      {&read, {}, true},
      {&change, {}, false},
      {&change, {{"clientToken", "t-1"}}, true},
      {&change, {{"clientToken", ""}}, false},
      {&change, {{"clientToken", nullptr}}, false},
      {&change, {{"clienttoken", "t-1"}}, false},
  };
  // The last case shows the token lookup matches the key exactly: "clienttoken" with a value still
  // forbids repeats.
  for (const auto& c : cases) {
    EXPECT_EQ(MayRepeat(*c.action, c.params), c.want) << c.action->name << " " << c.params.size();
  }
}

}  // namespace
}  // namespace qelvo::action
