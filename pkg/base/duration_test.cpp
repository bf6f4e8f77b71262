/*
 * Checks ParseDuration in several ways. A table of accepted texts is compared with exact values,
 * and a table of rejected texts with the exact error wording. Inputs hundreds of digits long must
 * come back as errors or values, never an abort. FormatSeconds is checked on zero, on truncation,
 * on several units and on the most negative duration.
 */
#include "pkg/base/duration.h"

#include <string>

#include <gtest/gtest.h>

namespace qelvo {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(ParseDurationTest, ReadsGoNotation) {
  // The accepted cases include both ends of the range, "2562047h47m16.854775807s" being exactly
  // INT64_MAX ns. They also include fraction digits beyond what 64 bits hold, which are dropped,
  // and leading zeros, which never reach the limit because the value stays 0.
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
      {"9223372036854775807ns", Nanoseconds(INT64_MAX)},
      {"-9223372036854775808ns", Nanoseconds(INT64_MIN)},
      {"2562047h47m16.854775807s", Nanoseconds(INT64_MAX)},
      {"0.000000001s", Nanoseconds(1)},
      {"1.00000000000000000000000000000000000001s", seconds(1)},
      {"000000000000000000000000000000000000001s", seconds(1)},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    ASSERT_TRUE(d.ok()) << c.text << ": " << d.error().message();
    EXPECT_EQ(*d, c.want) << c.text;
  }
}

TEST(ParseDurationTest, RefusesWithGoMessages) {
  // The rejected cases cover each error wording, including totals just past the limit reached by a
  // single unit, by added segments, or by too many digits, and units that end up holding a space
  // or a letter.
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
      {"9223372036854775808ns", "time: invalid duration \"9223372036854775808ns\""},
      {"2562048h", "time: invalid duration \"2562048h\""},
      {"2562047h48m", "time: invalid duration \"2562047h48m\""},
      {"9223372036854775807ns1ns", "time: invalid duration \"9223372036854775807ns1ns\""},
      {"18446744073709551616s", "time: invalid duration \"18446744073709551616s\""},
      {"1e3s", "time: unknown unit \"e\" in duration \"1e3s\""},
      {"5s ", "time: unknown unit \"s \" in duration \"5s \""},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    ASSERT_FALSE(d.ok()) << c.text;
    EXPECT_EQ(d.error().message(), c.message);
  }
}

// A number of any length is an error or a value, never an abort.
TEST(ParseDurationTest, FourHundredDigitsAreInvalidNotFatal) {
  // 400 nines overflow in TakeWhole whatever the unit.
  for (std::string unit : {"s", "ns", "h"}) {
    std::string text = std::string(400, '9') + unit;
    auto d = ParseDuration(text);
    ASSERT_FALSE(d.ok()) << unit;
    EXPECT_EQ(d.error().message(), "time: invalid duration \"" + text + "\"");
  }
  // The 1 lies beyond the digits TakeFraction keeps, so the numerator is 0 and the result is 0 ns.
  auto tiny = ParseDuration("0." + std::string(400, '0') + "1s");
  ASSERT_TRUE(tiny.ok());
  EXPECT_EQ(*tiny, Nanoseconds(0));
  // About nineteen nines are kept, so the value lands a hair under 2 ms. Conversion through double
  // may round it up to 2 ms, hence the range check.
  auto long_fraction = ParseDuration("1." + std::string(400, '9') + "ms");
  ASSERT_TRUE(long_fraction.ok());
  EXPECT_GE(*long_fraction, Nanoseconds(1999999));
  EXPECT_LE(*long_fraction, Nanoseconds(2000000));
}

TEST(FormatSecondsTest, WholeSecondsInTheSameNotation) {
  EXPECT_EQ(FormatSeconds(Nanoseconds(0)), "0s");
  EXPECT_EQ(FormatSeconds(milliseconds(45999)), "45s");
  EXPECT_EQ(FormatSeconds(seconds(125)), "2m5s");
  EXPECT_EQ(FormatSeconds(seconds(3603)), "1h0m3s");
  // INT64_MIN is truncated to whole seconds and printed with its sign.
  EXPECT_EQ(FormatSeconds(Nanoseconds(INT64_MIN)), "-2562047h47m16s");
}

}  // namespace
}  // namespace qelvo
