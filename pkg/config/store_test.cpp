/*
 * Tests Store against real files and variables inside a ScratchHome. It covers layering and
 * case-insensitive keys, the text and boolean forms of each value kind, the detail carried by a
 * failed search, the message for a directory given as the file, and the merge behind AllSettings.
 * It also covers WriteYAML's file mode, its handling of symbolic links, and that no temporary file
 * is left.
 */
#include "pkg/config/store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "pkg/fs/file.h"
#include "pkg/config/test_env.h"

namespace qelvo::config {
namespace {

using testing::ScratchHome;

// Permission bits only, with the file-type bits masked off.
mode_t Mode(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(StoreTest, LayersOverrideEnvFileDefault) {
  ScratchHome home;
  Store store;
  store.SetConfigFile(home.Write("s.yaml", "Output: file\nregion: r1\n"));
  store.SetEnvPrefix("QELVO");
  store.AutomaticEnv();
  store.SetDefault("output", json::Value("default"));
  store.SetDefault("other", json::Value("default"));
  ASSERT_TRUE(store.ReadInConfig().ok());

  EXPECT_EQ(store.GetString("other"), "default");
  EXPECT_EQ(store.GetString("OUTPUT"), "file");  // keys without regard to case
  // Set after ReadInConfig and still winning, because the environment is consulted on each lookup,
  // not at read time.
  home.env().Set("QELVO_OUTPUT", "env");
  EXPECT_EQ(store.GetString("output"), "env");
  store.Set("Output", json::Value("override"));
  EXPECT_EQ(store.GetString("output"), "override");
  EXPECT_EQ(store.GetString("missing"), "");
  EXPECT_FALSE(store.Get("missing").has_value());
  // The file's values as written, for exact-key lookups.
  EXPECT_EQ(store.FileValues().count("Output"), 1u);
  EXPECT_EQ(store.FileValues().count("output"), 0u);
}

// A prefix alone is not enough: without AutomaticEnv, QELVO_OUTPUT is never consulted.
TEST(StoreTest, WithoutAutomaticEnvTheEnvironmentIsIgnored) {
  ScratchHome home;
  home.env().Set("QELVO_OUTPUT", "env");
  Store store;
  store.SetEnvPrefix("QELVO");
  store.SetDefault("output", json::Value("json"));
  EXPECT_EQ(store.GetString("output"), "json");
}

TEST(StoreTest, TextAndBooleanForms) {
  Store store;
  struct Case {
    json::Value value;
    std::string text;
    bool boolean;
  };
  // Doubles give their text but never true, so 2.5 is false. Only the listed strconv forms count
  // as true, so yes is false. Null and lists give empty text.
  const Case cases[] = {
      {json::Value("x"), "x", false},       {json::Value(true), "true", true},
      {json::Value(false), "false", false}, {json::Value(int64_t{42}), "42", true},
      {json::Value(int64_t{0}), "0", false}, {json::Value(2.5), "2.5", false},
      {json::Value(1e21), "1000000000000000000000", false},
      {json::Value("1"), "1", true},        {json::Value("t"), "t", true},
      {json::Value("TRUE"), "TRUE", true},  {json::Value("yes"), "yes", false},
      {json::Value(), "", false},           {json::Value(json::Array{json::Value(1)}), "", false},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same override, so only that layer is exercised.
    store.Set("k", c.value);
    EXPECT_EQ(store.GetString("k"), c.text) << c.text;
    EXPECT_EQ(store.GetBool("k"), c.boolean) << c.text;
  }
}

TEST(StoreTest, SearchNotFoundCarriesItsDetail) {
  ScratchHome home;
  Store store;
  store.AddConfigPath(home.dir());
  store.SetConfigName(".qelvo-cli");
  store.SetConfigType("yaml");
  Status s = store.ReadInConfig();
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().As<ConfigFileNotFound>(), nullptr);
}

// d.yaml passes the extension check, so the failure comes from the read, which names the
// directory.
TEST(StoreTest, ExplicitDirectoryCannotBeRead) {
  ScratchHome home;
  std::string dir = home.Path("d.yaml");
  std::filesystem::create_directory(dir);
  Store store;
  store.SetConfigFile(dir);
  Status s = store.ReadInConfig();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "read " + dir + ": is a directory");
}

// QELVO_REGION is set and automatic lookup is on, yet region stays r1, because AllSettings leaves
// the environment out. The file's Region appears lower-cased, and the text override "false"
// replaces the file's boolean.
TEST(StoreTest, AllSettingsMergesDefaultsFileAndOverrides) {
  ScratchHome home;
  home.env().Set("QELVO_REGION", "from-env");
  Store store;
  store.SetConfigFile(home.Write("s.yaml", "Region: r1\nlog: true\nnested: {a: 1}\n"));
  store.SetEnvPrefix("QELVO");
  store.AutomaticEnv();
  store.SetDefault("output", json::Value("json"));
  ASSERT_TRUE(store.ReadInConfig().ok());
  store.Set("log", json::Value("false"));

  json::Object want;
  want["log"] = json::Value("false");
  want["nested"] = json::Value(json::Object{{"a", json::Value(int64_t{1})}});
  want["output"] = json::Value("json");
  want["region"] = json::Value("r1");
  EXPECT_EQ(json::Value(store.AllSettings()), json::Value(want));
}

// The file starts at 0644 and must end at 0600. The text "true" is quoted so it reads back as
// text, and the directory must hold exactly one entry.
TEST(StoreTest, WriteYAMLReplacesWithOwnerOnlyFile) {
  ScratchHome home;
  std::string path = home.Write(".qelvo-cli.yaml", "old: 1\n");
  chmod(path.c_str(), 0644);
  Store store;
  store.Set("secret_key", json::Value("s3cr3t"));
  store.Set("log", json::Value("true"));
  ASSERT_TRUE(store.WriteYAML(path).ok());
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(*fs::ReadWholeFile(path), "log: \"true\"\nsecret_key: s3cr3t\n");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.dir()),
                          std::filesystem::directory_iterator()),
            1);
}

// The link itself must remain a link, while the target receives the content and the 0600 mode.
TEST(StoreTest, WriteYAMLFollowsSymbolicLink) {
  ScratchHome home;
  std::string target = home.Write("real.yaml", "");
  std::string link = home.Path(".qelvo-cli.yaml");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Store store;
  store.Set("a", json::Value("b"));
  ASSERT_TRUE(store.WriteYAML(link).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(*fs::ReadWholeFile(target), "a: b\n");
  EXPECT_EQ(Mode(target), 0600u);
}

TEST(StoreTest, WriteYAMLFailsInMissingDirectory) {
  ScratchHome home;
  Store store;
  Status s = store.WriteYAML(home.Path("no/such/dir.yaml"));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(),
            "open " + home.Path("no/such/dir.yaml") + ": no such file or directory");
}

}  // namespace
}  // namespace qelvo::config
