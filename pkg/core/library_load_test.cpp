// libcurl and libcrypto are opened at run time; a library that cannot be
// loaded must be named in the error the user sees.
#include <gtest/gtest.h>

#include "pkg/core/crypto_api.h"
#include "pkg/core/curl_api.h"

namespace qelvo::core {
namespace {

constexpr char kMissing[] = "/nonexistent-dir/libmissing.so";

TEST(LibraryLoad, AMissingLibraryIsNamedInTheError) {
  auto curl = ResolveCurl(kMissing);
  ASSERT_FALSE(curl.ok());
  EXPECT_TRUE(curl.error().message().starts_with("failed to load libcurl: ")) << curl.error().message();
  EXPECT_NE(curl.error().message().find(kMissing), std::string::npos) << curl.error().message();

  auto crypto = ResolveCrypto(kMissing);
  ASSERT_FALSE(crypto.ok());
  EXPECT_TRUE(crypto.error().message().starts_with("failed to load libcrypto: "))
      << crypto.error().message();
  EXPECT_NE(crypto.error().message().find(kMissing), std::string::npos) << crypto.error().message();
}

TEST(LibraryLoad, TheInstalledLibrariesLoad) {
  EXPECT_TRUE(LoadCurl().ok());
  EXPECT_TRUE(LoadCrypto().ok());
}

}  // namespace
}  // namespace qelvo::core
