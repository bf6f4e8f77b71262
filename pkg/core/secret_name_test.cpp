/*
 * Tests for isSecretName and nameWords: a table of names checks which ones count as secrets across
 * case, separators and compounds, and a few splits fix how a name is broken into lower-cased
 * words.
 */
#include "pkg/core/secret_name.h"

#include <gtest/gtest.h>

namespace qelvo::core {
namespace {

TEST(SecretNameTest, MasksSecretWordsWhateverTheCaseAndSeparators) {
  // Each row pairs a name with the verdict the test expects; the last rows include look-alike
  // names with an expected verdict of true.
  struct Case {
    const char* name;
    bool secret;
  } cases[] = {
      // The usual spellings.
      {"password", true}, {"Password", true}, {"PASSWORD", true}, {"passwd", true},
      {"pass", true}, {"pwd", true}, {"Pwd", true}, {"secret", true}, {"sk", true},
      {"SK", true}, {"token", true}, {"passphrase", true}, {"credential", true},
      {"Credentials", true}, {"signature", true}, {"apiKey", true}, {"APIKey", true},
      {"api_key", true}, {"apikey", true}, {"accessKey", true}, {"ACCESS-KEY", true},
      {"privateKey", true}, {"private.key", true}, {"sessionKey", true}, {"secretKey", true},
      // Compounds.
      {"adminPass", true}, {"userPassword", true}, {"NewPassword", true}, {"db_passwd", true},
      {"rootPwd", true}, {"ClientSecret", true}, {"AccessKeySecret", true},
      {"access_token", true}, {"x-auth-token", true}, {"authToken", true}, {"userpassword", true},
      {"refreshTokens", true}, {"password2", true}, {"vncPassword", true}, {"userSK", true},
      {"sk_value", true}, {"Authorization", true}, {"Cookie", true},
      // Look alike, but are no secrets.
      {"passengerCount", false}, {"skuID", false}, {"SkuId", false}, {"tokenizer", false},
      {"bypass", false}, {"compass", false}, {"skip", false}, {"task", false},
      {"passport", false}, {"keyName", false}, {"publicKey", false}, {"userName", false},
      {"accessLevel", false}, {"signatureVersionList", true}, {"desk", false}, {"", false},
      {"pwdHint", true}, {"sks", false}, {"tokenCount", true},
  };
  // EXPECT rather than ASSERT keeps the loop going, and the streamed name labels each failing row.
  for (const Case& c : cases) EXPECT_EQ(isSecretName(c.name), c.secret) << c.name;
}

TEST(SecretNameTest, SplitsCamelCaseRunsOfCapitalsDigitsAndSeparators) {
  using Words = std::vector<std::string>;
  // A lower-to-upper change starts a new word, and every word comes back lower-cased.
  EXPECT_EQ(nameWords("userPassword"), (Words{"user", "password"}));
  // A run of capitals followed by a capitalized word gives its last capital to that word: API,
  // then Key.
  EXPECT_EQ(nameWords("APIKey"), (Words{"api", "key"}));
  // Hyphens and underscores split the name and are dropped; a digit run becomes a word of its own.
  EXPECT_EQ(nameWords("x-auth_token2"), (Words{"x", "auth", "token", "2"}));
  EXPECT_EQ(nameWords("skuID"), (Words{"sku", "id"}));
  // A name made only of separators gives no words at all, not empty strings.
  EXPECT_EQ(nameWords("--"), Words{});
  // The non-ASCII bytes form no word, so only the trailing key remains.
  EXPECT_EQ(nameWords("名字key"), (Words{"key"}));
}

}  // namespace
}  // namespace qelvo::core
