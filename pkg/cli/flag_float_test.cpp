// The values a double flag takes: plain decimal or exponent form only.
#include <gtest/gtest.h>

#include "pkg/cli/flag.h"

namespace qelvo::cli {
namespace {

TEST(FloatFlagTest, TakesPlainDecimalAndExponentFormOnly) {
  struct Case {
    const char* text;
    double want;
  } accepted[] = {
      {"0", 0},     {"2.5", 2.5},   {"-2.5", -2.5}, {"+3", 3},        {".5", 0.5},
      {"5.", 5},    {"1e6", 1e6},   {"1E-5", 1e-5}, {"-1.5e+3", -1500}, {"1000.5", 1000.5},
      {"1e-400", 0},
  };
  for (const Case& c : accepted) {
    FlagSet set;
    Flag* ratio = set.Float64("ratio", 0, 0, "");
    Status st = ratio->Set(c.text);
    ASSERT_TRUE(st.ok()) << c.text << ": " << st.error().message();
    EXPECT_EQ(ratio->Float64Value(), c.want) << c.text;
  }
  const char* refused[] = {"1_000.5", "0x1p-2", "Inf", "-infinity", "NaN", "1e", ".", "",
                           "1.5x",    "1..5",   "e5",  "1e5.0",     " 1", "1,5"};
  for (const char* text : refused) {
    FlagSet set;
    Flag* ratio = set.Float64("ratio", 0, 7, "");
    Status st = ratio->Set(text);
    ASSERT_FALSE(st.ok()) << text;
    EXPECT_EQ(st.error().message(),
              std::string("strconv.ParseFloat: parsing \"") + text + "\": invalid syntax");
    EXPECT_FALSE(ratio->Changed()) << text;
    EXPECT_EQ(ratio->Float64Value(), 7) << text;
  }
}

TEST(FloatFlagTest, OutOfRangeStaysARangeError) {
  FlagSet set;
  Status st = set.Float64("ratio", 0, 0, "")->Set("1e400");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), R"(strconv.ParseFloat: parsing "1e400": value out of range)");
}

}  // namespace
}  // namespace qelvo::cli
