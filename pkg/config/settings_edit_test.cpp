/*
 * Tests settings editing end to end. Table-driven YAML cases feed a before text, a profile and
 * updates into EditSettingsText and demand the exact after text byte for byte. The JSON case
 * compares parsed values, because JSON is written anew. Refusals are checked by their exact
 * messages. The file-level tests run UpdateSettingsFile inside a ScratchHome: one checks the mode
 * of a newly created file, and one checks that eight threads rewriting one file lose none of each
 * other's keys.
 */
#include "pkg/config/settings_edit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "pkg/config/formats.h"
#include "pkg/config/test_env.h"
#include "pkg/fs/file.h"

namespace qelvo::config {
namespace {

using testing::ScratchHome;

// Shared fixture with a leading comment, a trailing comment, four-space indentation, a quoted
// value, blank lines and a top-level key after the profiles block. Each edit must find its block
// by indentation and leave all of these untouched.
constexpr char kTwoProfiles[] =
    "# my accounts\n"
    "access_key: top   # the old one\n"
    "\n"
    "profiles:\n"
    "    # staging first\n"
    "    staging:\n"
    "        access_key: 'st-ak'\n"
    "        region: r-st\n"
    "\n"
    "    work:\n"
    "        access_key: work-ak\n"
    "trailer: kept\n";

// One table row: name becomes the test's name suffix, and before and after are whole file texts
// compared byte for byte.
struct EditCase {
  const char* name;
  const char* before;
  const char* profile;
  std::vector<KeyUpdate> updates;
  const char* after;
};

class YAMLEditTest : public ::testing::TestWithParam<EditCase> {};

// Line edits: only the key's own line changes or one is added; every other
// byte stays, comments and indentation included.
TEST_P(YAMLEditTest, ChangesOnlyTheKeysLines) {
  const EditCase& c = GetParam();
  auto got = EditSettingsText("yaml", c.before, c.profile, c.updates);
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(*got, c.after);
}

// With no layout to copy, a new profile in an empty file gets two-space indentation. A plain yes
// is quoted because read back plain it would be another value. A block value goes away with the
// key line it belongs to. A missing final line break is added before a line is appended. A new key
// or profile joins the end of its own block at that block's indentation, so dev lands after work
// and before the top-level trailer.
INSTANTIATE_TEST_SUITE_P(
    Cases, YAMLEditTest,
    ::testing::Values(
        EditCase{"NewFile", "", "default", {{"region", json::Value("r1")}}, "region: r1\n"},
        EditCase{"NewFileProfile", "", "work", {{"retries", json::Value(3)}},
                 "profiles:\n  work:\n    retries: 3\n"},
        EditCase{"ReplaceKeepsComment", "access_key: \"\"        # Qelvo AccessKey\nlog: false\n",
                 "default", {{"access_key", json::Value("AK1")}},
                 "access_key: AK1        # Qelvo AccessKey\nlog: false\n"},
        EditCase{"QuotedWhenPlainWouldChangeIt", "output: json\n", "default",
                 {{"region", json::Value("yes")}}, "output: json\nregion: \"yes\"\n"},
        EditCase{"NoFinalLineBreak", "output: json", "default", {{"log", json::Value(true)}},
                 "output: json\nlog: true\n"},
        EditCase{"BlockValueReplaced", "region:\n  nested: x\n  more: y\noutput: json\n", "default",
                 {{"region", json::Value("r2")}}, "region: r2\noutput: json\n"},
        EditCase{"TopLevelBesideProfiles", kTwoProfiles, "default", {{"access_key", json::Value("new")}},
                 "# my accounts\n"
                 "access_key: new   # the old one\n"
                 "\n"
                 "profiles:\n"
                 "    # staging first\n"
                 "    staging:\n"
                 "        access_key: 'st-ak'\n"
                 "        region: r-st\n"
                 "\n"
                 "    work:\n"
                 "        access_key: work-ak\n"
                 "trailer: kept\n"},
        EditCase{"KeyOfExistingProfile", kTwoProfiles, "staging", {{"region", json::Value("r-new")}},
                 "# my accounts\n"
                 "access_key: top   # the old one\n"
                 "\n"
                 "profiles:\n"
                 "    # staging first\n"
                 "    staging:\n"
                 "        access_key: 'st-ak'\n"
                 "        region: r-new\n"
                 "\n"
                 "    work:\n"
                 "        access_key: work-ak\n"
                 "trailer: kept\n"},
        EditCase{"NewKeyOfExistingProfile", kTwoProfiles, "work", {{"region", json::Value("r-w")}},
                 "# my accounts\n"
                 "access_key: top   # the old one\n"
                 "\n"
                 "profiles:\n"
                 "    # staging first\n"
                 "    staging:\n"
                 "        access_key: 'st-ak'\n"
                 "        region: r-st\n"
                 "\n"
                 "    work:\n"
                 "        access_key: work-ak\n"
                 "        region: r-w\n"
                 "trailer: kept\n"},
        EditCase{"NewProfile", kTwoProfiles, "dev",
                 {{"access_key", json::Value("dev-ak")}, {"secret_key", json::Value("dev-sk")}},
                 "# my accounts\n"
                 "access_key: top   # the old one\n"
                 "\n"
                 "profiles:\n"
                 "    # staging first\n"
                 "    staging:\n"
                 "        access_key: 'st-ak'\n"
                 "        region: r-st\n"
                 "\n"
                 "    work:\n"
                 "        access_key: work-ak\n"
                 "    dev:\n"
                 "        access_key: dev-ak\n"
                 "        secret_key: dev-sk\n"
                 "trailer: kept\n"},
        // No line edit reads back right here, so the mapping is written anew.
        EditCase{"FlowStyleRewritten", "{access_key: a, profiles: {w: {region: x}}}\n", "w",
                 {{"region", json::Value("r2")}}, "access_key: a\nprofiles:\n  w:\n    region: r2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsEditTest, JSONIsWrittenAnewWithEveryMember) {
  // The new key joins the existing member of profile a, and the top-level output survives.
  // Comparing parsed values rather than text keeps the check independent of the indentation the
  // JSON is rewritten with.
  auto got = EditSettingsText("json", R"({"output":"table","profiles":{"a":{"region":"x"}}})", "a",
                              {{"access_key", json::Value("k")}});
  ASSERT_TRUE(got.ok()) << got.error().message();
  auto reread = ReadJSON(*got);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(json::Value(*reread),
            json::Value(json::Object{{"output", "table"},
                                     {"profiles", json::Object{{"a", json::Object{{"region", "x"},
                                                                                  {"access_key", "k"}}}}}}));
}

// Three refusals: a format other than YAML or JSON, a profiles value that is a list, and a profile
// whose value is a scalar. Each must fail with exactly its message.
TEST(SettingsEditTest, RefusesWhatItCannotWriteFaithfully) {
  struct Case {
    const char* format;
    const char* text;
    const char* profile;
    const char* message;
  } cases[] = {
      {"toml", "output = \"json\"\n", "default",
       "只能写入 YAML 或 JSON 格式的配置文件，不能写入 \"toml\" 格式"},
      {"yaml", "profiles: [a, b]\n", "a", "配置文件中的 profiles 不是映射"},
      {"yaml", "profiles:\n  a: text\n", "a", "配置文件中的 profile \"a\" 不是映射"},
  };
  for (const Case& c : cases) {
    auto got = EditSettingsText(c.format, c.text, c.profile, {{"region", json::Value("r")}});
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(UpdateSettingsFileTest, CreatesAMissingFileForItsOwnerOnly) {
  ScratchHome home;
  std::string path = home.Path("new.yaml");
  // The path does not exist yet and counts as empty, so the new file holds only the new key. Only
  // the permission bits are compared.
  ASSERT_TRUE(UpdateSettingsFile(path, "yaml", "default", {{"region", json::Value("r1")}}).ok());
  EXPECT_EQ(*fs::ReadWholeFile(path), "region: r1\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each writer reads, edits and replaces the file; without the lock, one
// would replace the file with a copy that lacks the others' keys.
TEST(UpdateSettingsFileTest, ConcurrentUpdatesLoseNothing) {
  ScratchHome home;
  std::string path = home.Write("shared.yaml", "output: json\n");
  // Each of the eight threads writes only its own profile pW. After all 80 read-edit-replace
  // cycles, every profile's retries must hold the last round's value, 9, and the output key
  // written before any thread started must still be there.
  constexpr int kWriters = 8;
  constexpr int kRounds = 10;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&path, w] {
      for (int r = 0; r < kRounds; ++r) {
        std::string profile = std::string("p").append(std::to_string(w));
        std::string region = std::string("r").append(std::to_string(r));
        Status st =
            UpdateSettingsFile(path, "yaml", profile, {{"retries", json::Value(r)}, {"region", json::Value(region)}});
        // A failed ASSERT here returns only from this thread's lambda; the checks after the joins
        // still run.
        ASSERT_TRUE(st.ok()) << st.error().message();
      }
    });
  }
  for (auto& t : writers) t.join();
  // The final file is read back as YAML, so it must still parse after every interleaving of edits.
  auto settings = ReadYAML(*fs::ReadWholeFile(path));
  ASSERT_TRUE(settings.ok());
  json::Value all(*settings);
  const json::Value* profiles = all.find("profiles");
  ASSERT_NE(profiles, nullptr);
  for (int w = 0; w < kWriters; ++w) {
    const json::Value* p = profiles->find(std::string("p").append(std::to_string(w)));
    ASSERT_NE(p, nullptr) << w;
    EXPECT_EQ(*p->find("retries"), json::Value(kRounds - 1));
  }
  EXPECT_EQ(*all.find("output"), json::Value("json"));
}

}  // namespace
}  // namespace qelvo::config
