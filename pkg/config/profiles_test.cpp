#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pkg/config/config.h"
#include "pkg/config/test_env.h"

namespace qelvo::config {
namespace {

using testing::ScratchHome;

// Every key set at the top level and in profile "work"; the flags and the
// environment of a case come on top.
constexpr char kFile[] =
    "access_key: top-ak\n"
    "secret_key: top-sk\n"
    "output: table\n"
    "region: top-region\n"
    "retries: 2\n"
    "profiles:\n"
    "  work:\n"
    "    access_key: work-ak\n"
    "    region: work-region\n"
    "    log: true\n"
    "    retries: 5\n"
    "  empty: {}\n";

struct SourceCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> env;
  FlagValues flags;
  const char* key;
  SettingValue want;
};

FlagValues Profile(std::string name) {
  FlagValues f;
  f.profile = std::move(name);
  return f;
}

FlagValues Region(std::string region, std::string profile = "") {
  FlagValues f = Profile(std::move(profile));
  f.region = std::move(region);
  return f;
}

FlagValues AccessKey(std::string key, std::string profile) {
  FlagValues f = Profile(std::move(profile));
  f.access_key = std::move(key);
  return f;
}

const std::string kTop = "file ~/.qelvo-cli.yaml";
const std::string kWork = "file ~/.qelvo-cli.yaml profile work";

class SourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceTest, NamesWhereEachValueCameFrom) {
  const SourceCase& c = GetParam();
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", kFile);
  for (const auto& [name, value] : c.env) home.env().Set(name, value);
  Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  settings.ApplyFlags(c.flags);
  ASSERT_TRUE(settings.CheckProfile().ok());
  SettingValue got = settings.Lookup(c.key);
  EXPECT_EQ(got.value, c.want.value);
  EXPECT_EQ(got.source, c.want.source);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SourceTest,
    ::testing::Values(
        SourceCase{"TopLevelFile", {}, {}, "access_key", {"top-ak", kTop}},
        SourceCase{"ProfileBeatsTopLevel", {}, Profile("work"), "access_key", {"work-ak", kWork}},
        SourceCase{"ProfileLacksKey", {}, Profile("work"), "secret_key", {"top-sk", kTop}},
        SourceCase{"ProfileFromEnv", {{"QELVO_PROFILE", "work"}}, {}, "access_key", {"work-ak", kWork}},
        SourceCase{"FlagProfileBeatsEnv", {{"QELVO_PROFILE", "work"}}, Profile("default"), "access_key",
                   {"top-ak", kTop}},
        SourceCase{"FlagBeatsProfile", {}, AccessKey("flag-ak", "work"), "access_key",
                   {"flag-ak", "flag --access-key"}},
        SourceCase{"FileBeatsEnvForKeys", {{"QELVO_AK", "env-ak"}}, Profile("work"), "access_key",
                   {"work-ak", kWork}},
        SourceCase{"EnvWhenFileLacks", {{"QELVO_LOG_FILE", "/tmp/x.log"}}, {}, "log_file",
                   {"/tmp/x.log", "env QELVO_LOG_FILE"}},
        SourceCase{"ProfileBoolean", {}, Profile("work"), "log", {"true", kWork}},
        SourceCase{"BooleanDefault", {}, {}, "log", {"false", "default"}},
        SourceCase{"Unset", {}, {}, "log_format", {"", "unset"}},
        SourceCase{"OutputTopLevel", {}, Profile("work"), "output", {"table", kTop}},
        SourceCase{"OutputEnvBeatsFile", {{"QELVO_OUTPUT", "json"}}, {}, "output",
                   {"json", "env QELVO_OUTPUT"}},
        SourceCase{"RegionProfile", {}, Profile("work"), "region", {"work-region", kWork}},
        SourceCase{"RegionEnvBeatsFile", {{"QELVO_REGION", "env-region"}}, Profile("work"), "region",
                   {"env-region", "env QELVO_REGION"}},
        SourceCase{"RegionFlagBeatsEnv", {{"QELVO_REGION", "env-region"}}, Region("flag-region"),
                   "region", {"flag-region", "flag --region"}},
        SourceCase{"RetriesProfile", {}, Profile("work"), "retries", {"5", kWork}},
        SourceCase{"RetriesFileBeatsEnv", {{"QELVO_RETRIES", "9"}}, {}, "retries", {"2", kTop}},
        SourceCase{"EmptyProfileFallsBack", {}, Profile("empty"), "region", {"top-region", kTop}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfilesTest, UnknownProfileNamesTheKnownOnes) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", kFile);
  Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  settings.ApplyFlags(Profile("wrok"));
  Status st = settings.CheckProfile();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "profile \"wrok\" 不存在，可用的 profile: default, empty, work");
}

TEST(ProfilesTest, WithoutAFileOnlyDefaultExists) {
  ScratchHome home;
  home.env().Set("QELVO_PROFILE", "work");
  Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  EXPECT_EQ(settings.ProfileSource(), "env QELVO_PROFILE");
  EXPECT_FALSE(settings.CheckProfile().ok());
  EXPECT_EQ(settings.ProfileNames(), std::vector<std::string>{"default"});
}

TEST(ProfilesTest, GetFillsRegionAndRetriesFromTheProfile) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", kFile);
  Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  settings.ApplyFlags(Profile("work"));
  Config c = settings.Get();
  EXPECT_EQ(c.AccessKey, "work-ak");
  EXPECT_EQ(c.SecretKey, "top-sk");
  EXPECT_EQ(c.Region, "work-region");
  EXPECT_EQ(c.Retries, "5");
  EXPECT_TRUE(c.Log);
  EXPECT_EQ(c.LogLevel, "info");
}

// A profile named "default" in the file would make "default" mean two
// things; the top level is the default profile.
TEST(ProfilesTest, DefaultIsTheTopLevelEvenWhenTheFileNamesOne) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", "access_key: top\nprofiles:\n  default:\n    access_key: shadow\n");
  Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  EXPECT_EQ(settings.Get().AccessKey, "top");
  EXPECT_EQ(settings.ProfileNames(), std::vector<std::string>{"default"});
}

TEST(ProfilesTest, ExplicitFileInAnotherFormatHoldsProfiles) {
  ScratchHome home;
  std::string path = home.Write("accounts.json", R"({"profiles": {"ci": {"access_key": "ci-ak"}}})");
  Settings settings;
  ASSERT_TRUE(settings.Init(path).ok());
  settings.ApplyFlags(Profile("ci"));
  SettingValue got = settings.Lookup("access_key");
  EXPECT_EQ(got.value, "ci-ak");
  EXPECT_EQ(got.source, "file ~/accounts.json profile ci");
}

}  // namespace
}  // namespace qelvo::config
