// Which redirect targets count as the request's own origin, and how a
// Location is resolved, with libcurl's own URL parser.
#include "pkg/core/redirect_guard.h"

#include <gtest/gtest.h>

namespace qelvo::core {
namespace {

const CurlApi& Api() {
  auto api = LoadCurl();
  EXPECT_TRUE(api.ok());
  return **api;
}

TEST(RedirectGuardTest, ResolvesLocationsAgainstTheCurrentUrl) {
  const std::string current = "https://qbackup-global.localhost:8443/v4/a/b?x=1";
  struct Case {
    const char* location;
    const char* resolved;
  };
  const Case cases[] = {
      {"/v4/c", "https://qbackup-global.localhost:8443/v4/c"},
      {"c?y=2", "https://qbackup-global.localhost:8443/v4/a/c?y=2"},
      {"//other.example/x", "https://other.example/x"},
      {"http://other.example:80/x", "http://other.example:80/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(ResolveLocation(Api(), current, c.location), std::optional<std::string>(c.resolved));
  }
}

TEST(RedirectGuardTest, OnlyTheSameHttpsHostAndPort) {
  const std::string origin = "https://qbackup-global.localhost:8443/v4/a";
  struct Case {
    const char* target;
    bool same;
  };
  const Case cases[] = {
      {"https://qbackup-global.localhost:8443/v4/other?q=1", true},
      {"HTTPS://QBACKUP-GLOBAL.LOCALHOST:8443/x", true},
      {"http://qbackup-global.localhost:8443/x", false},
      {"https://qbackup-global.localhost:8444/x", false},
      {"https://qbackup-global.localhost/x", false},
      {"https://localhost:8443/x", false},
      {"https://qbackup-global.localhost:8443@evil.example/x", false},
      {"https://evil.example/qbackup-global.localhost:8443", false},
      {"not a url", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(SameHttpsOrigin(Api(), origin, c.target), c.same);
  }
  EXPECT_TRUE(SameHttpsOrigin(Api(), "https://h.example/a", "https://h.example:443/b")) << "the default port";
  EXPECT_FALSE(SameHttpsOrigin(Api(), "http://h.example/a", "http://h.example/b")) << "https only";
}

}  // namespace
}  // namespace qelvo::core
