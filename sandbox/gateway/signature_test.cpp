#include "sandbox/gateway/signature.h"

#include <gtest/gtest.h>

#include "sandbox/testing/test_signer.h"

namespace qelvo::sandbox {
namespace {

constexpr const char* kAk = "AKSANDBOX0001";
constexpr const char* kSk = "sk-sandbox-secret";
constexpr const char* kDate = "20240102T030405Z";
constexpr const char* kRequestId = "00000000-0000-4000-8000-000000000000";
constexpr const char* kQuery = "a=1&b=x+y&b=z%2Fw";

TEST(StringToSign, FiveLinesWithDigestOfEmptyBody) {
  EXPECT_EQ(StringToSign(kRequestId, kDate, kQuery, ""),
            "qelvo-gwx-request-id:00000000-0000-4000-8000-000000000000\n"
            "gwx-date:20240102T030405Z\n"
            "\n"
            "a=1&b=x+y&b=z%2Fw\n"
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Expected values computed with the openssl command line, independently of
// this code:
//   hm() { openssl dgst -sha256 -mac HMAC -macopt "$1" | sed 's/^.*= //'; }
//   k1=$(printf %s 20240102T030405Z | hm key:sk-sandbox-secret)
//   k2=$(printf %s AKSANDBOX0001 | hm hexkey:$k1)
//   k3=$(printf %s 20240102 | hm hexkey:$k2)
//   d=$(printf %s '{"name":"demo"}' | openssl dgst -sha256 | sed 's/^.*= //')
//   f='qelvo-gwx-request-id:%s\ngwx-date:%s\n\n%s\n%s'
//   printf "$f" 00000000-0000-4000-8000-000000000000 20240102T030405Z 'a=1&b=x+y&b=z%2Fw' "$d" |
//     openssl dgst -sha256 -mac HMAC -macopt hexkey:$k3 -binary | openssl base64 -A
TEST(Sign, MatchesOpensslCommandLine) {
  EXPECT_EQ(Sign(kAk, kSk, kDate, StringToSign(kRequestId, kDate, kQuery, R"({"name":"demo"})")),
            "cdKuUaMnuWHT0Dl+khUwN9agL3dDeQ6Xq4Mw4IoseCU=");
  EXPECT_EQ(Sign(kAk, kSk, kDate, StringToSign(kRequestId, kDate, "", "")),
            "2YDirZb/UklmB1KYNvt0oBDUNVcuW0dK87ImmbGpD40=");
}

TEST(Sign, AgreesWithTheTestSigner) {
  testing::Signed s{"AK-x", "a secret with spaces and ü", "20991231T235959Z",
                    "f47ac10b-58cc-4372-a567-0e02b2c3d479"};
  std::string query = testing::QueryText({{"k", "v w"}, {"a", "中"}});
  std::string body = R"({"list":[1,2,3],"s":"<&>"})";
  std::string expected = testing::Authorization(s, query, body);
  std::string signature = Sign(s.access_key, s.secret_key, s.date,
                               StringToSign(s.request_id, s.date, query, body));
  EXPECT_EQ(expected, "AK-x Headers=qelvo-gwx-request-id;gwx-date Signature=" + signature);
  EXPECT_EQ(signature.size(), 44u);
}

TEST(ParseAuthorization, ReadsAccessKeyAndSignature) {
  auto auth = ParseAuthorization("AK1 Headers=qelvo-gwx-request-id;gwx-date Signature=c2ln=");
  ASSERT_TRUE(auth.ok());
  EXPECT_EQ(auth->access_key, "AK1");
  EXPECT_EQ(auth->signature, "c2ln=");
}

TEST(ParseAuthorization, RefusesOtherShapes) {
  for (const char* header : {
           "AK1",
           " Headers=qelvo-gwx-request-id;gwx-date Signature=c2ln",
           "AK1 Headers=qelvo-gwx-request-id;gwx-date Signature=",
           "AK1 Headers=gwx-date;qelvo-gwx-request-id Signature=c2ln",
           "AK1 Headers=qelvo-gwx-request-id;gwx-date Signature=c2ln extra",
           "AK1  Headers=qelvo-gwx-request-id;gwx-date Signature=c2ln",
           "AK1 headers=qelvo-gwx-request-id;gwx-date signature=c2ln",
       }) {
    EXPECT_FALSE(ParseAuthorization(header).ok()) << header;
  }
}

TEST(SignaturesEqual, ComparesWholeTexts) {
  EXPECT_TRUE(SignaturesEqual("abc=", "abc="));
  EXPECT_FALSE(SignaturesEqual("abc=", "abd="));
  EXPECT_FALSE(SignaturesEqual("abc", "abc="));
  EXPECT_FALSE(SignaturesEqual("", "a"));
}

}  // namespace
}  // namespace qelvo::sandbox
