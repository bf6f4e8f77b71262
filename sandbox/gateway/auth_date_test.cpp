// Dates far from the clock: every four-digit year parses without overflow
// (one was found by fuzzing) and is refused as stale, not crashed on.
#include <gtest/gtest.h>

#include "sandbox/gateway/auth.h"
#include "sandbox/gateway/reply.h"
#include "sandbox/testing/test_signer.h"

namespace qelvo::sandbox {
namespace {

using namespace std::chrono;

// Year 0 and year 9999 are the ends of the four-digit range, and 2262-04-12 is the first day past
// where the header says a TimePoint ends, so each must parse into whole seconds.
TEST(GwxDateRange, EveryFourDigitYearParses) {
  struct Case {
    const char* text;
    sys_seconds want;
  };
  const Case cases[] = {
      {"70261217T042953Z", sys_days(year(7026) / 12 / 17) + hours(4) + minutes(29) + seconds(53)},
      {"99991231T235959Z", sys_days(year(9999) / 12 / 31) + hours(23) + minutes(59) + seconds(59)},
      {"00000101T000000Z", sys_days(year(0) / 1 / 1)},
      {"22620412T000000Z", sys_days(year(2262) / 4 / 12)},
  };
  for (const Case& c : cases) {
    auto got = ParseGwxDate(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(GwxDateRange, FarDatesAreStale) {
  Credentials credentials{{"AKTEST0001", "sk-test-secret"}};
  // With the clock at 2024-01-02 each date lies far outside the tolerance; the rejection must be
  // StaleDate and its message must quote the date as sent.
  for (const char* date : {"70261217T042953Z", "99991231T235959Z", "00000101T000000Z"}) {
    testing::Signed s;
    s.date = date;
    HttpRequest request = testing::SignedRequest(s, "demo-global.localhost", "GET", "/p", {}, "");
    auto got = Authenticate(request, "", credentials, sys_days(year(2024) / 1 / 2));
    ASSERT_FALSE(got.ok()) << date;
    EXPECT_EQ(got.error().As<Rejection>()->code, "StaleDate") << date;
    EXPECT_NE(got.error().message().find(date), std::string::npos) << got.error().message();
  }
}

}  // namespace
}  // namespace qelvo::sandbox
