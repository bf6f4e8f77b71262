/*
 * Tests the Gwx-Date format and Authenticate: dates round-trip through FormatGwxDate and every
 * other shape or impossible date is refused, while requests from the test signer pass within the
 * date tolerance and fail with StaleDate or a 403 otherwise.
 */
#include "sandbox/gateway/auth.h"

#include <gtest/gtest.h>

#include "sandbox/gateway/reply.h"
#include "sandbox/testing/test_signer.h"

namespace qelvo::sandbox {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

TEST(GwxDate, ParsesUtcTimestamps) {
  auto t = ParseGwxDate("20240102T030405Z");
  ASSERT_TRUE(t.has_value());
  // 2024-01-02T03:04:05Z is 1704164645 seconds after the Unix epoch, and formatting that instant
  // gives back the same text.
  EXPECT_EQ(std::chrono::duration_cast<seconds>(t->time_since_epoch()).count(), 1704164645);
  EXPECT_EQ(FormatGwxDate(*t), "20240102T030405Z");
  EXPECT_TRUE(ParseGwxDate("20240229T235959Z").has_value());  // a leap day
}

TEST(GwxDate, RefusesOtherShapes) {
  for (const char* text : {"", "20240102T030405", "20240102 030405Z", "2024-01-02T03:04:05Z",
                           "20240230T000000Z", "20230229T000000Z", "20241301T000000Z",
                           "20240102T240000Z", "20240102T006000Z", "20240102T000060Z",
                           "2024010xT030405Z", "20240102T030405z", "+0240102T030405Z"}) {
    EXPECT_FALSE(ParseGwxDate(text).has_value()) << text;
  }
}

class AuthenticateTest : public ::testing::Test {
 protected:
  // Signs a GET to /p over the given query and body and authenticates it as AKTEST0001 with the
  // clock fixed at 2024-01-02T03:04:05Z, so each Signed date is judged against that instant.
  Result<std::string> Check(const testing::Signed& s, const std::string& query, const std::string& body) {
    HttpRequest request = testing::SignedRequest(s, "demo-global.localhost", "GET", "/p", {}, body);
    request.headers["Gwx-Authorization"] = testing::Authorization(s, query, body);
    return Authenticate(request, query, credentials_, *ParseGwxDate("20240102T030405Z"));
  }
  Credentials credentials_{{"AKTEST0001", "sk-test-secret"}};
};

TEST_F(AuthenticateTest, DateToleranceIsFifteenMinutesEitherWay) {
  auto at = [](minutes offset) {
    testing::Signed s;
    s.date = testing::DateText(*ParseGwxDate("20240102T030405Z") + offset);
    return s;
  };
  EXPECT_EQ(*Check(at(minutes(15)), "", ""), "AKTEST0001");
  EXPECT_TRUE(Check(at(minutes(-15)), "", "").ok());
  for (minutes off : {minutes(16), minutes(-16), minutes(-60 * 24)}) {
    auto s = Check(at(off), "", "");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().As<Rejection>()->code, "StaleDate");
  }
}

TEST_F(AuthenticateTest, MismatchShowsTheStringTheSandboxSigned) {
  testing::Signed s;
  s.secret_key = "wrong";
  auto st = Check(s, "a=1", R"({"x":1})");
  ASSERT_FALSE(st.ok());
  const Rejection* r = st.error().As<Rejection>();
  EXPECT_EQ(r->status, 403);
  std::string to_sign = r->return_obj.at("stringToSign");
  // Only the text before the last newline is compared; the final line is left unchecked.
  EXPECT_EQ(to_sign.substr(0, to_sign.rfind('\n')),
            "qelvo-gwx-request-id:00000000-0000-4000-8000-000000000000\n"
            "gwx-date:20240102T030405Z\n\na=1");
  // The secret used to sign must not appear in the error message.
  EXPECT_EQ(st.error().message().find("wrong"), std::string::npos);
}

}  // namespace
}  // namespace qelvo::sandbox
