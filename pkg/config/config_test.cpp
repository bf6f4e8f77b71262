#include "pkg/config/config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "pkg/config/test_env.h"
#include "pkg/fs/os_error.h"

namespace qelvo::config {
namespace {

using testing::ScratchHome;

struct Expected {
  Expected(std::string ak = "", std::string sk = "", std::string out = "json", bool lg = false,
           std::string file = "", std::string format = "")
      : access_key(std::move(ak)), secret_key(std::move(sk)), output(std::move(out)), log(lg),
        log_file(std::move(file)), log_format(std::move(format)) {}
  std::string access_key;
  std::string secret_key;
  std::string output;
  bool log;
  std::string log_file;
  std::string log_format;
};

struct PrecedenceCase {
  const char* name;
  const char* file;  // default settings file content; nullptr for none
  std::vector<std::pair<const char*, const char*>> env;
  FlagValues flags;
  Expected want;
};

FlagValues LogFlag(bool value) {
  FlagValues f;
  f.log = value;
  f.log_changed = true;
  return f;
}

FlagValues TextFlags(std::string access_key, std::string output) {
  FlagValues f;
  f.access_key = std::move(access_key);
  f.output = std::move(output);
  return f;
}

class PrecedenceTest : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(PrecedenceTest, ResolvesEachKeyFromTheRightSource) {
  const PrecedenceCase& c = GetParam();
  ScratchHome home;
  if (c.file != nullptr) home.Write(".qelvo-cli.yaml", c.file);
  for (const auto& [name, value] : c.env) home.env().Set(name, value);

  Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  settings.ApplyFlags(c.flags);
  Config got = settings.Get();

  EXPECT_EQ(got.AccessKey, c.want.access_key);
  EXPECT_EQ(got.SecretKey, c.want.secret_key);
  EXPECT_EQ(got.Output, c.want.output);
  EXPECT_EQ(got.Log, c.want.log);
  EXPECT_EQ(got.LogFile, c.want.log_file);
  EXPECT_EQ(got.LogFormat, c.want.log_format);
  EXPECT_EQ(got.Telemetry, got.Log);
  EXPECT_EQ(got.LogRequest, got.Log);
  EXPECT_EQ(got.LogResponse, got.Log);
  EXPECT_EQ(got.LogLevel, got.Log ? "info" : "off");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrecedenceTest,
    ::testing::Values(
        PrecedenceCase{"nothing", nullptr, {}, {}, {}},
        PrecedenceCase{"file_beats_env", "access_key: A\n", {{"QELVO_AK", "B"}}, {}, {"A"}},
        PrecedenceCase{"flag_beats_file", "access_key: A\n", {{"QELVO_AK", "B"}},
                       TextFlags("C", ""), {"C"}},
        PrecedenceCase{"empty_file_value_falls_to_env", "access_key: \"\"\n",
                       {{"QELVO_AK", "B"}}, {}, {"B"}},
        PrecedenceCase{"null_file_value_falls_to_env", "access_key:\n", {{"QELVO_AK", "B"}},
                       {}, {"B"}},
        PrecedenceCase{"env_only", nullptr,
                       {{"QELVO_AK", "a"}, {"QELVO_SK", "s"}, {"QELVO_LOG_FILE", "/l"},
                        {"QELVO_LOG_FORMAT", "json"}},
                       {}, {"a", "s", "json", false, "/l", "json"}},
        PrecedenceCase{"empty_env_is_unset", nullptr, {{"QELVO_OUTPUT", ""}}, {}, {}},
        PrecedenceCase{"file_log_false_beats_env_true", "log: false\n", {{"QELVO_LOG", "true"}},
                       {}, {}},
        PrecedenceCase{"env_log_one", nullptr, {{"QELVO_LOG", "1"}}, {}, {"", "", "json", true}},
        PrecedenceCase{"env_log_capitals_false", nullptr, {{"QELVO_LOG", "TRUE"}}, {}, {}},
        PrecedenceCase{"file_log_text_yes_false", "log: \"yes\"\n", {{"QELVO_LOG", "1"}}, {}, {}},
        PrecedenceCase{"file_log_integer_one", "log: 1\n", {}, {}, {"", "", "json", true}},
        PrecedenceCase{"flag_log_false_beats_file_true", "log: true\n", {}, LogFlag(false), {}},
        PrecedenceCase{"bare_flag_log_beats_file_false", "log: false\n", {}, LogFlag(true),
                       {"", "", "json", true}},
        PrecedenceCase{"output_default", "access_key: A\n", {}, {}, {"A"}},
        PrecedenceCase{"output_file", "output: table\n", {}, {}, {"", "", "table"}},
        PrecedenceCase{"output_env_beats_file", "output: table\n", {{"QELVO_OUTPUT", "json"}},
                       {}, {"", "", "json"}},
        PrecedenceCase{"output_flag_beats_env", nullptr, {{"QELVO_OUTPUT", "json"}},
                       TextFlags("", "table"), {"", "", "table"}},
        PrecedenceCase{"empty_output_flag_not_given", "output: yaml\n", {},
                       TextFlags("", ""), {"", "", "yaml"}},
        PrecedenceCase{"capitalised_keys", "Access_Key: X\nOUTPUT: table\n", {}, {},
                       {"", "", "table"}},
        PrecedenceCase{"integer_credential", "access_key: 12345\nsecret_key: 0x10\n", {}, {},
                       {"12345", "16"}},
        PrecedenceCase{"values_pass_unchanged", "output: ' JSON '\nlog_format: XML\n", {}, {},
                       {"", "", " JSON ", false, "", "XML"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateTest, ReportsTheFirstMissingHalf) {
  Config c;
  EXPECT_EQ(c.Validate().error().message(),
            "access_key 未配置，请通过命令行参数(--access-key)、配置文件或环境变量 QELVO_AK 设置");
  c.AccessKey = std::string("a");
  EXPECT_EQ(c.Validate().error().message(),
            "secret_key 未配置，请通过命令行参数(--secret-key)、配置文件或环境变量 QELVO_SK 设置");
  c.SecretKey = std::string("s");
  EXPECT_TRUE(c.Validate().ok());
}

TEST(InitTest, ExplicitFileErrors) {
  ScratchHome home;
  std::string missing = home.Path("missing.yaml");
  struct Case {
    std::string path;
    std::string want;
  };
  std::vector<Case> cases = {
      {missing, "读取指定配置文件 " + missing + " 失败: open " + missing +
                    ": no such file or directory"},
      {home.Write("settings", "a: b\n"),
       "读取指定配置文件 " + home.Path("settings") + " 失败: Unsupported Config Type \"\""},
      {home.Write("s.xml", "<a/>"),
       "读取指定配置文件 " + home.Path("s.xml") + " 失败: Unsupported Config Type \"xml\""},
      {home.Write("s.YAML", "a: b\n"),
       "读取指定配置文件 " + home.Path("s.YAML") + " 失败: Unsupported Config Type \"YAML\""},
  };
  for (const Case& c : cases) {
    Settings settings;
    Status s = settings.Init(c.path);
    ASSERT_FALSE(s.ok()) << c.path;
    EXPECT_EQ(s.error().message(), c.want);
  }
}

TEST(InitTest, UnparsableFiles) {
  ScratchHome home;
  std::string bad = home.Write("bad.yaml", "a: [1, 2\n");
  Settings explicit_file;
  Status s = explicit_file.Init(bad);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message().rfind("读取指定配置文件 " + bad + " 失败: While parsing config: yaml: line ", 0), 0u)
      << s.error().message();

  home.Write(".qelvo-cli.yaml", "- a\n- b\n");
  Settings default_file;
  s = default_file.Init("");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message().rfind("读取配置文件失败: While parsing config: ", 0), 0u)
      << s.error().message();
}

TEST(InitTest, UnreadableDefaultFileFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchHome home;
  std::string path = home.Write(".qelvo-cli.yaml", "a: b\n");
  chmod(path.c_str(), 0);
  Settings settings;
  Status s = settings.Init("");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "读取配置文件失败: open " + path + ": permission denied");
}

// The same for root, whom no permission stops: a regular file (as stat
// sees it) whose bytes cannot be read.
TEST(InitTest, DefaultFileThatFailsToReadFails) {
  ScratchHome home;
  std::string path = home.Path(".qelvo-cli.yaml");
  ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
  Settings settings;
  Status s = settings.Init("");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "读取配置文件失败: " + fs::OSError("read", path, EIO).message());
}

TEST(InitTest, MissingDefaultFileIsNoError) {
  ScratchHome home;
  Settings settings;
  EXPECT_TRUE(settings.Init("").ok());
}

TEST(InitTest, NoHomeDirectory) {
  ScratchHome home;
  home.env().Unset("HOME");
  Settings settings;
  Status s = settings.Init("");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "无法获取用户主目录: $HOME is not defined");
  auto path = ConfigPath();
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error().message(), "无法获取用户主目录: $HOME is not defined");
  // An explicit file needs no home directory.
  Settings explicit_file;
  EXPECT_TRUE(explicit_file.Init(home.Write("s.yaml", "a: b\n")).ok());
}

TEST(InitTest, DefaultSearchReadsEveryExtensionAsYAML) {
  ScratchHome home;
  // Only the JSON-named file exists, and it holds YAML.
  home.Write(".qelvo-cli.json", "access_key: from-json-name\n");
  Settings settings;
  ASSERT_TRUE(settings.Init("").ok());
  EXPECT_EQ(settings.Get().AccessKey, "from-json-name");
}

TEST(InitTest, DefaultSearchOrder) {
  ScratchHome home;
  home.Write(".qelvo-cli", "access_key: bare\n");
  home.Write(".qelvo-cli.ini", "access_key: ini\n");
  std::filesystem::create_directory(home.Path(".qelvo-cli.yaml"));  // a directory is skipped
  home.Write(".qelvo-cli.yml", "access_key: yml\n");
  Settings first;
  ASSERT_TRUE(first.Init("").ok());
  EXPECT_EQ(first.Get().AccessKey, "yml");

  std::filesystem::remove(home.Path(".qelvo-cli.yml"));
  std::filesystem::remove(home.Path(".qelvo-cli.ini"));
  Settings bare;
  ASSERT_TRUE(bare.Init("").ok());
  EXPECT_EQ(bare.Get().AccessKey, "bare");
}

// Every format named with --config gives its credentials and switches to the
// record, not only YAML.
TEST(InitTest, ExplicitFileInEveryFormat) {
  ScratchHome home;
  struct Case {
    const char* name;
    const char* content;
  };
  const Case cases[] = {
      {"s.yaml", "access_key: AK\nsecret_key: SK\nlog: true\nlog_format: json\noutput: table\n"},
      {"s.yml", "access_key: AK\nsecret_key: SK\nlog: true\nlog_format: json\noutput: table\n"},
      {"s.json",
       R"({"access_key":"AK","secret_key":"SK","log":true,"log_format":"json","output":"table"})"},
      {"s.toml",
       "access_key = \"AK\"\nsecret_key = 'SK'\nlog = true\nlog_format = \"json\"\noutput = "
       "\"table\"\n"},
      {"s.ini", "access_key = AK\nsecret_key = \"SK\"\nlog = true\nlog_format = json\noutput = table\n"},
      {"s.properties", "access_key=AK\nsecret_key: SK\nlog true\nlog_format=json\noutput=table\n"},
      {"s.props", "access_key=AK\nsecret_key=SK\nlog=1\nlog_format=json\noutput=table\n"},
      {"s.prop", "access_key=AK\nsecret_key=SK\nlog=true\nlog_format=json\noutput=table\n"},
      {"s.env", "access_key=AK\nexport secret_key='SK'\nlog=true\nlog_format=\"json\"\noutput=table\n"},
      {"s.dotenv", "access_key=AK\nsecret_key=SK\nlog=true\nlog_format=json\noutput=table\n"},
      {"s.hcl",
       "access_key = \"AK\"\nsecret_key = \"SK\"\nlog = true\nlog_format = \"json\"\noutput = "
       "\"table\"\n"},
      {"s.tfvars",
       "access_key = \"AK\"\nsecret_key = \"SK\"\nlog = true\nlog_format = \"json\"\noutput = "
       "\"table\"\n"},
  };
  for (const Case& c : cases) {
    Settings settings;
    Status s = settings.Init(home.Write(c.name, c.content));
    ASSERT_TRUE(s.ok()) << c.name << ": " << s.error().message();
    Config got = settings.Get();
    EXPECT_EQ(got.AccessKey, "AK") << c.name;
    EXPECT_EQ(got.SecretKey, "SK") << c.name;
    EXPECT_TRUE(got.Log) << c.name;
    EXPECT_EQ(got.LogFormat, "json") << c.name;
    EXPECT_EQ(got.Output, "table") << c.name;
  }
}

TEST(ConfigPathTest, JoinsHomeAndFileName) {
  ScratchHome home;
  auto path = ConfigPath();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, home.dir() + "/.qelvo-cli.yaml");
  home.env().Set("HOME", home.dir() + "//");
  EXPECT_EQ(*ConfigPath(), home.dir() + "/.qelvo-cli.yaml");
}

}  // namespace
}  // namespace qelvo::config
