#include "cmd/configure/configure.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "pkg/config/test_env.h"
#include "pkg/fs/file.h"

namespace qelvo::cmd {
namespace {

using config::testing::ScratchHome;

mode_t Mode(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

std::string ReadFile(const std::string& path) {
  auto text = fs::ReadWholeFile(path);
  return text.ok() ? *text : "<" + text.error().message() + ">";
}

// --- The questions, answered from a text stream ---

struct Session {
  explicit Session(std::string input) : in(std::move(input)), p(in, out, err, -1) {}
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Prompter p;
};

TEST(MaskSecretTest, Lengths) {
  EXPECT_EQ(maskSecret(""), "");
  EXPECT_EQ(maskSecret("abc"), "***");
  EXPECT_EQ(maskSecret("12345678"), "********");
  EXPECT_EQ(maskSecret("123456789"), "1234*6789");
  EXPECT_EQ(maskSecret("abcdEFGHIJKLMNOPwxyz"), "abcd************wxyz");
}

TEST(PromptTest, FirstWordOnlyAndTheRestOfTheLineIsDropped) {
  Session s("  first second third\n\xe3\x80\x80wide\xe3\x80\x80space\n\n");
  EXPECT_EQ(s.p.prompt("A", ""), "first");
  EXPECT_EQ(s.p.prompt("B", "cur"), "wide");  // not "second"
  EXPECT_EQ(s.p.prompt("C", "cur"), "cur");   // Enter keeps the current value
  EXPECT_EQ(s.p.prompt("D", "cur"), "cur");   // so does the end of input
  EXPECT_EQ(s.p.prompt("E", ""), "");
  EXPECT_EQ(s.out.str(), "A: B [cur]: C [cur]: D [cur]: E: ");
  EXPECT_EQ(s.err.str(), "");
}

TEST(PromptTest, ChoicesMatchWithoutRegardToCaseAndAskAgain) {
  Session s("xml\nJSON\nTable\n\n");
  EXPECT_EQ(*s.p.promptWithValidation("F", "text", {"text", "json"}), "json");
  EXPECT_EQ(*s.p.promptWithValidation("O", "json", {"json", "table"}), "table");
  EXPECT_EQ(*s.p.promptWithValidation("N", "", {"json", "table"}), "");
  EXPECT_EQ(s.out.str(), "F [text]: F [text]: O [json]: N: ");
  EXPECT_EQ(s.err.str(), "[ERROR] 输入无效，可选值: text/json\n");
}

TEST(PromptTest, EndOfInputWithoutAcceptableAnswerFails) {
  Session s("yaml\n");
  auto r = s.p.promptWithValidation("输出格式 (json/table)", "xml", {"json", "table"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "输入已结束，输出格式 (json/table) 没有得到有效的回答");
  EXPECT_EQ(s.err.str(), "[ERROR] 输入无效，可选值: json/table\n"
                         "[ERROR] 输入无效，可选值: json/table\n");
}

TEST(PromptTest, EndOfInputFallsBackToAnAcceptableCurrentValue) {
  Session s("xml");  // no line break: the input ends with this answer
  EXPECT_EQ(*s.p.promptWithValidation("F", "json", {"text", "json"}), "json");
  EXPECT_EQ(s.out.str(), "F [json]: F [json]: ");
  Session b("maybe\n");
  EXPECT_EQ(*b.p.promptBool("L", true), "true");
}

TEST(PromptTest, BooleanAnswers) {
  Session s("yes\nTRUE\nFalse\n\n");
  EXPECT_EQ(*s.p.promptBool("开启日志", false), "true");
  EXPECT_EQ(*s.p.promptBool("开启日志", true), "false");
  EXPECT_EQ(*s.p.promptBool("开启日志", false), "false");
  EXPECT_EQ(s.out.str(), "开启日志 (true/false) [false]: 开启日志 (true/false) [false]: "
                         "开启日志 (true/false) [true]: 开启日志 (true/false) [false]: ");
  EXPECT_EQ(s.err.str(), "[ERROR] 输入无效，可选值: true/false\n");
}

TEST(PromptTest, SecretFromAPipeIsOneWord) {
  Session s("new secret\n\n");
  EXPECT_EQ(s.p.promptSecret("Secret Key", "abcdEFGHIJKLMNOPwxyz"), "new");
  EXPECT_EQ(s.p.promptSecret("Secret Key", "12345678"), "12345678");
  EXPECT_EQ(s.out.str(), "Secret Key [abcd************wxyz]: Secret Key [********]: ");
}

// --- The whole command in this process ---

class RunConfigureTest : public ::testing::Test {
 protected:
  Status Run(const std::string& input, const std::string& config_path = "") {
    std::istringstream in(input);
    Status init = settings_.Init(config_path);
    if (!init.ok()) return init;
    return RunConfigure(in, out_, err_, -1, settings_);
  }
  std::string DefaultFile() const { return home_.Path(".qelvo-cli.yaml"); }

  ScratchHome home_;
  config::Settings settings_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RunConfigureTest, FirstRunWithEnterOnly) {
  ASSERT_TRUE(Run("\n\n\n\n\n\n").ok());
  EXPECT_EQ(out_.str(), "[INFO] 开始配置QelvoCLI...\n"
                        "Access Key: Secret Key: 输出格式 (json/table) [json]: "
                        "开启日志 (true/false) [false]: 日志文件路径: 日志格式 (text/json): "
                        "[OK] 配置已保存到 " + DefaultFile() + "\n");
  EXPECT_EQ(ReadFile(DefaultFile()), "access_key: \"\"\n"
                                     "log: \"false\"\n"
                                     "log_file: \"\"\n"
                                     "log_format: \"\"\n"
                                     "output: json\n"
                                     "secret_key: \"\"\n");
  EXPECT_EQ(Mode(DefaultFile()), 0600u);
  // What was written reads back the same.
  config::Settings again;
  ASSERT_TRUE(again.Init("").ok());
  EXPECT_FALSE(again.Get().Log);
  EXPECT_EQ(again.Get().Output, "json");
}

TEST_F(RunConfigureTest, KeepsOtherKeysAndNarrowsTheMode) {
  home_.Write(".qelvo-cli.yaml",
              "access_key: OLDAK\nsecret_key: abcdEFGHIJKLMNOPwxyz\nregion: eu-1\nretries: 3\n");
  chmod(DefaultFile().c_str(), 0644);
  ASSERT_TRUE(Run("NEWAK\n\ntable\ntrue\n/var/log/q.log\njson\n").ok());
  EXPECT_NE(out_.str().find("Access Key [OLDAK]: Secret Key [abcd************wxyz]: "),
            std::string::npos);
  EXPECT_EQ(ReadFile(DefaultFile()), "access_key: NEWAK\n"
                                     "log: \"true\"\n"
                                     "log_file: /var/log/q.log\n"
                                     "log_format: json\n"
                                     "output: table\n"
                                     "region: eu-1\n"
                                     "retries: 3\n"
                                     "secret_key: abcdEFGHIJKLMNOPwxyz\n");
  EXPECT_EQ(Mode(DefaultFile()), 0600u);
}

TEST_F(RunConfigureTest, NamedSettingsFileFeedsDefaultsButTheHomeFileIsWritten) {
  std::string other = home_.Write("other.toml", "access_key = \"TOMLAK\"\noutput = \"table\"\n");
  ASSERT_TRUE(Run("\n\n\n\n\n\n", other).ok());
  EXPECT_NE(out_.str().find("Access Key [TOMLAK]: "), std::string::npos);
  EXPECT_NE(out_.str().find("输出格式 (json/table) [table]: "), std::string::npos);
  EXPECT_EQ(ReadFile(other), "access_key = \"TOMLAK\"\noutput = \"table\"\n");
  EXPECT_NE(ReadFile(DefaultFile()).find("access_key: TOMLAK\n"), std::string::npos);
}

TEST_F(RunConfigureTest, InputEndingOnAnInvalidChoiceWritesNothing) {
  home_.env().Set("QELVO_OUTPUT", "yaml");
  Status s = Run("\n\nxml\n");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "输入已结束，输出格式 (json/table) 没有得到有效的回答");
  EXPECT_FALSE(std::filesystem::exists(DefaultFile()));
}

TEST_F(RunConfigureTest, HomeDirectoryMissing) {
  std::string explicit_file = home_.Write("s.yaml", "a: b\n");
  home_.env().Unset("HOME");
  Status s = Run("\n\n\n\n\n\n", explicit_file);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "获取配置路径失败: 无法获取用户主目录: $HOME is not defined");
}

TEST_F(RunConfigureTest, NeitherWriteSucceeds) {
  std::string explicit_file = home_.Write("s.yaml", "a: b\n");
  std::string not_a_dir = home_.Write("file", "");
  home_.env().Set("HOME", not_a_dir);
  Status s = Run("\n\n\n\n\n\n", explicit_file);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(),
            "写入配置文件失败: open " + not_a_dir + "/.qelvo-cli.yaml: not a directory");
}

// --- The command in a process of its own: a pipe and a pseudo-terminal ---

// Environment of the child: the scratch HOME and no QELVO_* variables,
// which ScratchHome has already arranged for this process.
class Child {
 public:
  // stdin is the pseudo-terminal's slave (pty) or a pipe; output from both
  // streams is collected in one place for the pty, separately for the pipe.
  static Child StartPty(const std::vector<std::string>& args) {
    Child c;
    c.pid_ = forkpty(&c.fd_, nullptr, nullptr, nullptr);
    if (c.pid_ == 0) Exec(args);
    return c;
  }

  static Child StartPipe(const std::vector<std::string>& args, const std::string& input,
                         const std::string& dir) {
    Child c;
    int in[2];
    if (pipe(in) != 0) return c;
    c.out_path_ = dir + "/child.out";
    c.err_path_ = dir + "/child.err";
    c.pid_ = fork();
    if (c.pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(open(c.out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
      dup2(open(c.err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
      close(in[1]);
      Exec(args);
    }
    close(in[0]);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    return c;
  }

  // Reads the terminal until needle has appeared after what was already
  // consumed; a generous deadline only guards against a hung test.
  void Expect(const std::string& needle) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output_.find(needle, consumed_) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << needle
                                                            << " in " << output_;
      ASSERT_TRUE(ReadSome()) << "child ended before " << needle << ": " << output_;
    }
    consumed_ = output_.find(needle, consumed_) + needle.size();
  }

  void Send(const std::string& text) {
    ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Waits for the child and returns its wait status.
  int Wait() {
    if (fd_ >= 0) {
      while (ReadSome()) {
      }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return status;
  }

  // Terminal output with the terminal's carriage returns removed.
  std::string output() const {
    std::string out;
    for (char c : output_) {
      if (c != '\r') out += c;
    }
    return out;
  }
  std::string stdout_text() const { return ReadFile(out_path_); }
  std::string stderr_text() const { return ReadFile(err_path_); }
  int terminal() const { return fd_; }
  pid_t pid() const { return pid_; }

 private:
  [[noreturn]] static void Exec(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QELVO_CONFIGURE_DRIVER));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The defaults a program started from a terminal has, whatever the
    // test run ignores (under nohup, as a background job).
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) signal(signo, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(QELVO_CONFIGURE_DRIVER, argv.data());
    _exit(127);
  }

  bool ReadSome() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return true;  // nothing yet; the caller checks its deadline
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;  // EIO once the child has closed the terminal
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
  size_t consumed_ = 0;
  std::string out_path_;
  std::string err_path_;
};

TEST(ConfigureProcessTest, PipeFeedsAnswersAndDropsRestOfLines) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", "secret_key: abcdEFGHIJKLMNOPwxyz\n");
  chmod(home.Path(".qelvo-cli.yaml").c_str(), 0644);
  Child child = Child::StartPipe({}, "AK1 ignored words\nSK2 also ignored\nTABLE x\n\n/tmp/a b\n\n",
                                 home.dir());
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.stderr_text();
  EXPECT_EQ(child.stdout_text(),
            "[INFO] 开始配置QelvoCLI...\n"
            "Access Key: Secret Key [abcd************wxyz]: 输出格式 (json/table) [json]: "
            "开启日志 (true/false) [false]: 日志文件路径: 日志格式 (text/json): "
            "[OK] 配置已保存到 " + home.Path(".qelvo-cli.yaml") + "\n");
  EXPECT_EQ(child.stderr_text(), "");
  EXPECT_EQ(ReadFile(home.Path(".qelvo-cli.yaml")), "access_key: AK1\n"
                                                    "log: \"false\"\n"
                                                    "log_file: /tmp/a\n"
                                                    "log_format: \"\"\n"
                                                    "output: table\n"
                                                    "secret_key: SK2\n");
  EXPECT_EQ(Mode(home.Path(".qelvo-cli.yaml")), 0600u);
}

TEST(ConfigureProcessTest, PipeEndingOnAnInvalidChoiceFailsAndWritesNothing) {
  ScratchHome home;
  home.env().Set("QELVO_OUTPUT", "yaml");
  Child child = Child::StartPipe({}, "a\nb\nxml\n", home.dir());
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(child.stderr_text(), "[ERROR] 输入无效，可选值: json/table\n"
                                 "[ERROR] 输入无效，可选值: json/table\n"
                                 "错误: 输入已结束，输出格式 (json/table) 没有得到有效的回答\n");
  EXPECT_FALSE(std::filesystem::exists(home.Path(".qelvo-cli.yaml")));
}

TEST(ConfigureProcessTest, GlobalFlagsShowAsCurrentValues) {
  ScratchHome home;
  Child child = Child::StartPipe({"--output", "table", "--access-key", "FLAGAK", "--log", "true"},
                                 "\n\n\n\n\n\n", home.dir());
  ASSERT_EQ(child.Wait(), 0) << child.stderr_text();
  EXPECT_NE(child.stdout_text().find("Access Key [FLAGAK]: Secret Key: 输出格式 (json/table) "
                                     "[table]: 开启日志 (true/false) [true]: "),
            std::string::npos)
      << child.stdout_text();
}

TEST(ConfigureProcessTest, UnreadableNamedFileStopsBeforeTheFirstQuestion) {
  ScratchHome home;
  Child child = Child::StartPipe({"--config", home.Path("missing.yaml")}, "", home.dir());
  int status = child.Wait();
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(child.stdout_text(), "");
  EXPECT_EQ(child.stderr_text(), "错误: 配置初始化失败: 读取指定配置文件 " +
                                     home.Path("missing.yaml") + " 失败: open " +
                                     home.Path("missing.yaml") + ": no such file or directory\n");
}

TEST(ConfigureProcessTest, TerminalHidesTheSecretAndReadsItWhole) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", "secret_key: abcdEFGHIJKLMNOPwxyz\n");
  Child child = Child::StartPty({});
  child.Expect("Access Key: ");
  child.Send("AK-typed rest\n");
  child.Expect("Secret Key [abcd************wxyz]: ");
  child.Send("  hidden pass phrase  \n");
  child.Expect("输出格式 (json/table) [json]: ");
  child.Send("Table\n");
  child.Expect("开启日志 (true/false) [false]: ");
  child.Send("yes\n");
  child.Expect("[ERROR] 输入无效，可选值: true/false");
  child.Expect("开启日志 (true/false) [false]: ");
  child.Send("TRUE\n");
  child.Expect("日志文件路径: ");
  child.Send("/tmp/log dir/x\n");
  child.Expect("日志格式 (text/json): ");
  child.Send("xml\n");
  child.Expect("[ERROR] 输入无效，可选值: text/json");
  child.Expect("日志格式 (text/json): ");
  child.Send("JSON\n");
  child.Expect("[OK] 配置已保存到 " + home.Path(".qelvo-cli.yaml"));
  ASSERT_EQ(child.Wait(), 0) << child.output();

  std::string out = child.output();
  EXPECT_NE(out.find("Access Key: AK-typed rest\n"), std::string::npos) << out;  // echoed
  EXPECT_EQ(out.find("hidden"), std::string::npos) << out;                       // not echoed
  EXPECT_NE(out.find("Secret Key [abcd************wxyz]: \n输出格式"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(home.Path(".qelvo-cli.yaml")), "access_key: AK-typed\n"
                                                    "log: \"true\"\n"
                                                    "log_file: /tmp/log\n"
                                                    "log_format: json\n"
                                                    "output: table\n"
                                                    "secret_key: hidden pass phrase\n");
}

TEST(ConfigureProcessTest, InterruptAtTheSecretRestoresEcho) {
  ScratchHome home;
  Child child = Child::StartPty({});
  child.Expect("Access Key: ");
  child.Send("\n");
  child.Expect("Secret Key: ");
  termios during;
  ASSERT_EQ(tcgetattr(child.terminal(), &during), 0);
  EXPECT_EQ(during.c_lflag & ECHO, 0u);
  child.Send("\x03");  // Ctrl-C
  int fd = child.terminal();
  int status = 0;
  // Check the terminal before it goes away with the child.
  for (int i = 0; i < 3000 && waitpid(child.pid(), &status, WNOHANG) == 0; ++i) usleep(10000);
  termios after;
  ASSERT_EQ(tcgetattr(fd, &after), 0);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_FALSE(std::filesystem::exists(home.Path(".qelvo-cli.yaml")));
}

}  // namespace
}  // namespace qelvo::cmd
