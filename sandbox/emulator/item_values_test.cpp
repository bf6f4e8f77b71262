/*
 * Checks that FreshId keeps the example's prefix and length, using a seeded generator and regex
 * patterns. Checks that TimeLike follows the example's layout or falls back to the default, with
 * the local zone fixed through TZ for the length of the test.
 */
#include "sandbox/emulator/item_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>

namespace qelvo::sandbox {
namespace {

TEST(FreshId, KeepsThePrefixAndTheLength) {
  std::mt19937_64 random(7);
  struct Case {
    const char* example;
    const char* pattern;
  };
  for (const Case& c : {Case{"vpc-48md2fd9ui", "vpc-[a-z0-9]{10}"}, Case{"a-b-cd", "a-b-[a-z0-9]{2}"},
                        Case{"abc", "[a-z0-9]{3}"}, Case{"vpc-", "vpc-[a-z0-9]{10}"},
                        Case{"", "[a-z0-9]{10}"}}) {
    std::string id = FreshId(c.example, random);
    EXPECT_TRUE(std::regex_match(id, std::regex(c.pattern))) << c.example << " gave " << id;
  }
  // Two draws from the same generator differ, so the id is not fixed by the example.
  EXPECT_NE(FreshId("vpc-48md2fd9ui", random), FreshId("vpc-48md2fd9ui", random));
}

// The local zone for one test: POSIX's own notation, so no zone database is
// needed.
class LocalZone {
 public:
  // Any earlier TZ is saved so the destructor can restore it, or unset TZ when there was none.
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(TimeLike, FollowsTheExamplesLayoutInLocalTime) {
  // In POSIX notation "CST-8" is eight hours east of UTC, so 03:04:05 UTC shows as 11:04:05.
  LocalZone zone("CST-8");
  auto when = std::chrono::sys_days(std::chrono::year(2024) / 1 / 2) + std::chrono::hours(3) +
              std::chrono::minutes(4) + std::chrono::seconds(5);
  struct Case {
    const char* example;
    const char* want;
  };
  for (const Case& c : {Case{"2024-05-18 09:30:00", "2024-01-02 11:04:05"},
                        Case{"2024/05/18T09:30:00+08:00", "2024-01-02 11:04:05"},  // seven runs
                        Case{"18.05.2024 09:30:00", "2024-01-02 11:04:05"},        // not year first
                        Case{"2024/05/18T09:30:00", "2024/01/02T11:04:05"},
                        Case{"20240518093000", "2024-01-02 11:04:05"},
                        Case{"", "2024-01-02 11:04:05"}}) {
    EXPECT_EQ(TimeLike(c.example, when), c.want) << c.example;
  }
}

}  // namespace
}  // namespace qelvo::sandbox
