// configure off the happy path: a write that fails, a settings file that
// shadows the one written, a named file that is only read, secrets in
// characters that are more than one byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmd/configure/configure.h"
#include "pkg/config/test_env.h"
#include "pkg/fs/file.h"
#include "pkg/testkit/process.h"

namespace qelvo::cmd {
namespace {

using config::testing::ScratchHome;

std::string ReadFile(const std::string& path) {
  auto text = fs::ReadWholeFile(path);
  return text.ok() ? *text : "<" + text.error().message() + ">";
}

std::vector<std::string> TempFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".qelvo-tmp-", 0) == 0) found.push_back(name);
  }
  return found;
}

TEST(MaskSecretTest, CountsCharactersNotBytes) {
  struct Case {
    std::string secret, masked;
  } cases[] = {
      {"密钥一二三", "*****"},
      {"密钥一二三四五六", "********"},
      {"一二三四五六七八九十", "一二三四**七八九十"},
      {"ab密钥cdefgh中文", "ab密钥****gh中文"},
      {"abcdEFGHIJKLMNOPwxyz", "abcd************wxyz"},
      {"abc\xff" "defghij", "abc\xff" "***ghij"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskSecret(c.secret), c.masked) << c.secret;
}

// The command run in a child process whose files may not grow past
// limit_bytes, as on a full disk; SIGXFSZ ignored as the program does.
struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

Outcome RunLimited(const ScratchHome& home, const std::string& input, rlim_t limit_bytes) {
  std::string out_path = home.Path("out.txt"), err_path = home.Path("err.txt");
  Outcome o;
  o.exit_code = testkit::RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    std::istringstream in(input);
    std::ostringstream out, err;
    config::Settings settings;
    Status st = settings.Init("");
    rlimit limit{limit_bytes, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    if (st.ok()) st = RunConfigure(in, out, err, -1, settings);
    if (!st.ok()) err << "错误: " << st.error().message() << "\n";
    limit.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ofstream(out_path) << out.str();
    std::ofstream(err_path) << err.str();
    return st.ok() ? 0 : 1;
  });
  o.out = ReadFile(out_path);
  o.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return o;
}

TEST(ConfigureWriteFailureTest, ExistingFileStaysAsItWasAndNothingClaimsSuccess) {
  ScratchHome home;
  std::string old = "access_key: OLDAK\nsecret_key: OLDSK\nnote: " + std::string(38 * 1024, 'x') + "\n";
  home.Write(".qelvo-cli.yaml", old);
  Outcome o = RunLimited(home, "AKNEW\nSKNEW\njson\nfalse\n\ntext\n", 16 * 1024);
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out.find("[OK]"), std::string::npos) << o.out;
  EXPECT_EQ(o.err.rfind("错误: 写入配置文件失败: write " + home.Path(".qelvo-cli.yaml") +
                            ": file too large\n", 0),
            0u)
      << o.err;
  EXPECT_EQ(ReadFile(home.Path(".qelvo-cli.yaml")), old);
  EXPECT_EQ(TempFiles(home.dir()), std::vector<std::string>{});
}

TEST(ConfigureWriteFailureTest, NewFileGetsTheTemplateButTheFailureIsReported) {
  ScratchHome home;
  std::string long_key(4096, 'K');
  Outcome o = RunLimited(home, long_key + "\nSK\njson\nfalse\n\ntext\n", 2048);
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out.find("[OK]"), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("错误: 写入配置文件失败: write "), std::string::npos) << o.err;
  std::string written = ReadFile(home.Path(".qelvo-cli.yaml"));
  EXPECT_EQ(written.rfind("# Qelvo CLI 配置文件\n", 0), 0u) << written;
  EXPECT_EQ(written.find(long_key), std::string::npos);
  EXPECT_EQ(TempFiles(home.dir()), std::vector<std::string>{});
}

class ConfigureNoticeTest : public ::testing::Test {
 protected:
  Status Run(const std::string& config_path = "") {
    std::istringstream in("\n\n\n\n\n\n");
    Status init = settings_.Init(config_path);
    if (!init.ok()) return init;
    return RunConfigure(in, out_, err_, -1, settings_);
  }
  ScratchHome home_;
  config::Settings settings_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ConfigureNoticeTest, WarnsWhenAnotherSettingsFileIsReadFirst) {
  for (const char* name : {".qelvo-cli.json", ".qelvo-cli.toml"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(home_.Path(".qelvo-cli.json"));
    home_.Write(name, "access_key: FIRST\n");
    settings_ = config::Settings();
    out_.str("");
    err_.str("");
    ASSERT_TRUE(Run().ok());
    EXPECT_NE(out_.str().find("[OK] 配置已保存到 " + home_.Path(".qelvo-cli.yaml")), std::string::npos);
    EXPECT_EQ(err_.str(), "[WARN] " + home_.Path(name) + " 会先于 " + home_.Path(".qelvo-cli.yaml") +
                              " 被读取，刚保存的配置不会生效；请删除或合并该文件\n");
  }
}

TEST_F(ConfigureNoticeTest, NoWarningWhenTheWrittenFileIsTheOneRead) {
  home_.Write(".qelvo-cli.yaml", "access_key: A\n");
  home_.Write(".qelvo-cli.ini", "x=1\n");  // searched after .yaml
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ConfigureNoticeTest, NamedFileIsOnlyReadAndTheTargetIsSaidFirst) {
  std::string other = home_.Write("other.toml", "access_key = \"TOMLAK\"\n");
  ASSERT_TRUE(Run(other).ok());
  EXPECT_EQ(out_.str().rfind("[INFO] 开始配置QelvoCLI...\n"
                             "[INFO] 配置将写入 " + home_.Path(".qelvo-cli.yaml") + "（--config 指定的 " +
                                 other + " 只用于读取当前值）\n"
                                         "Access Key [TOMLAK]: ",
                             0),
            0u)
      << out_.str();
}

}  // namespace
}  // namespace qelvo::cmd
