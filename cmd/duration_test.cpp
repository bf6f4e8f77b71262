#include "cmd/duration.h"

#include <gtest/gtest.h>

namespace qelvo::cmd {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(ParseDurationTest, ReadsGoNotation) {
  struct Case {
    const char* text;
    Nanoseconds want;
  } cases[] = {
      {"0", Nanoseconds(0)},
      {"90s", seconds(90)},
      {"10m", minutes(10)},
      {"1h30m", minutes(90)},
      {"1.5s", milliseconds(1500)},
      {".5s", milliseconds(500)},
      {"3.s", seconds(3)},
      {"250ms", milliseconds(250)},
      {"2us", Nanoseconds(2000)},
      {"2µs", Nanoseconds(2000)},
      {"7ns", Nanoseconds(7)},
      {"+5s", seconds(5)},
      {"-5s", seconds(-5)},
      {"1m0.5s", milliseconds(60500)},
      {"2h", hours(2)},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    ASSERT_TRUE(d.ok()) << c.text << ": " << d.error().message();
    EXPECT_EQ(*d, c.want) << c.text;
  }
}

TEST(ParseDurationTest, RefusesWithGoMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "time: invalid duration \"\""},
      {"s", "time: invalid duration \"s\""},
      {".s", "time: invalid duration \".s\""},
      {"-", "time: invalid duration \"-\""},
      {"10", "time: missing unit in duration \"10\""},
      {"1m30", "time: missing unit in duration \"1m30\""},
      {"3d", "time: unknown unit \"d\" in duration \"3d\""},
      {"5 s", "time: unknown unit \" s\" in duration \"5 s\""},
      {"9999999999h", "time: invalid duration \"9999999999h\""},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    ASSERT_FALSE(d.ok()) << c.text;
    EXPECT_EQ(d.error().message(), c.message);
  }
}

TEST(FormatSecondsTest, WholeSecondsInTheSameNotation) {
  EXPECT_EQ(FormatSeconds(Nanoseconds(0)), "0s");
  EXPECT_EQ(FormatSeconds(milliseconds(45999)), "45s");
  EXPECT_EQ(FormatSeconds(seconds(125)), "2m5s");
  EXPECT_EQ(FormatSeconds(seconds(3603)), "1h0m3s");
}

}  // namespace
}  // namespace qelvo::cmd
