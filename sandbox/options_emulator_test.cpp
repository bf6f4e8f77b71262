// The emulator's flags of the command line.
#include <gtest/gtest.h>

#include "sandbox/options.h"

namespace qelvo::sandbox {
namespace {

using std::chrono::milliseconds;

TEST(EmulatorOptions, ReadsTheFlags) {
  auto options = ParseOptions({"--state-dir", "d", "--settle", "0.25", "--state-file=s.json", "--seed", "12"});
  ASSERT_TRUE(options.ok()) << options.error().message();
  EXPECT_EQ(options->settle, milliseconds(250));
  EXPECT_EQ(options->state_file, "s.json");
  EXPECT_EQ(options->seed, 12u);
  EXPECT_FALSE(options->stateless);
  EXPECT_FALSE(options->list_kinds);

  auto plain = ParseOptions({"--state-dir", "d"});
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->settle.has_value());
  EXPECT_FALSE(plain->seed.has_value());
  EXPECT_EQ(plain->state_file, "");

  auto switches = ParseOptions({"--list-kinds", "--state-dir", "d", "--stateless"});
  ASSERT_TRUE(switches.ok());
  EXPECT_TRUE(switches->list_kinds);
  EXPECT_TRUE(switches->stateless);
  EXPECT_EQ(ParseOptions({"--state-dir", "d", "--settle", "0"})->settle, milliseconds(0));
}

TEST(EmulatorOptions, RefusesBadValues) {
  struct Case {
    std::vector<std::string_view> args;
    const char* message;
  } cases[] = {
      {{"--state-dir", "d", "--settle", "-1"}, "bad --settle \"-1\": want seconds from 0 to 86400"},
      {{"--state-dir", "d", "--settle", "2s"}, "bad --settle \"2s\": want seconds from 0 to 86400"},
      {{"--state-dir", "d", "--settle", "nan"}, "bad --settle \"nan\": want seconds from 0 to 86400"},
      {{"--state-dir", "d", "--settle", "86401"}, "bad --settle \"86401\": want seconds from 0 to 86400"},
      {{"--state-dir", "d", "--seed", "10001"}, "bad --seed \"10001\": want a count from 0 to 10000"},
      {{"--state-dir", "d", "--seed", "-1"}, "bad --seed \"-1\": want a count from 0 to 10000"},
      {{"--state-dir", "d", "--seed"}, "flag --seed needs a value"},
      {{"--state-dir", "d", "--stateless", "--seed", "1"},
       "--stateless keeps no items: it cannot be combined with --settle, --state-file or --seed"},
      {{"--state-dir", "d", "--stateless", "--state-file", "f"},
       "--stateless keeps no items: it cannot be combined with --settle, --state-file or --seed"},
      {{"--state-dir", "d", "--settle=0", "--stateless"},
       "--stateless keeps no items: it cannot be combined with --settle, --state-file or --seed"},
  };
  for (const auto& c : cases) {
    auto options = ParseOptions(c.args);
    ASSERT_FALSE(options.ok()) << c.message;
    EXPECT_EQ(options.error().message(), c.message);
  }
}

}  // namespace
}  // namespace qelvo::sandbox
