/*
 * Tests the console questions, secret masking and the whole configure command against a scratch
 * home directory. Prompter is driven from string streams with in_fd -1, so it never treats its
 * input as a console and reads the secret as a single word. RunConfigureTest calls settings.Init
 * before RunConfigure, as the pre-run would, and checks the file written, its mode and what reads
 * back. The process tests start the driver named by QELVO_CONFIGURE_DRIVER, feeding it through a
 * pipe or a pseudo-terminal with an environment holding only the scratch HOME, to check echo
 * handling, exit codes and standard error.
 */
#include "cmd/configure/configure.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <filesystem>
#include <sstream>

#include "pkg/config/test_env.h"
#include "pkg/fs/file.h"
#include "pkg/testkit/process.h"
#include "pkg/testkit/terminal.h"

namespace qelvo::cmd {
namespace {

using config::testing::ScratchHome;

mode_t Mode(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // Keeps only the permission bits, so the checks can compare against 0600 directly.
  return st.st_mode & 0777;
}

std::string ReadFile(const std::string& path) {
  auto text = fs::ReadWholeFile(path);
  // A read failure comes back as text in angle brackets, so a missing file fails the comparison
  // instead of aborting the test.
  return text.ok() ? *text : "<" + text.error().message() + ">";
}

// --- The questions, answered from a text stream ---

struct Session {
  // in, out and err are declared before p, so they exist before Prompter stores references to
  // them.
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
  // With nine characters, the first 4, 9 - 8 = 1 star and the last 4 are shown.
  EXPECT_EQ(maskSecret("123456789"), "1234*6789");
  EXPECT_EQ(maskSecret("abcdEFGHIJKLMNOPwxyz"), "abcd************wxyz");
}

TEST(PromptTest, FirstWordOnlyAndTheRestOfTheLineIsDropped) {
  // The multi-byte runs around "wide" act as word separators, as the expected "wide" shows.
  Session s("  first second third\n\xe3\x80\x80wide\xe3\x80\x80space\n\n");
  EXPECT_EQ(s.p.prompt("A", ""), "first");
  EXPECT_EQ(s.p.prompt("B", "cur"), "wide");  // not "second"
  EXPECT_EQ(s.p.prompt("C", "cur"), "cur");   // Enter keeps the current value
  // After three lines the input has ended, so D and E both fall back to their current values, the
  // latter being empty.
  EXPECT_EQ(s.p.prompt("D", "cur"), "cur");   // so does the end of input
  EXPECT_EQ(s.p.prompt("E", ""), "");
  // No prompt ends its line, so all five prompts follow one another with nothing between them.
  EXPECT_EQ(s.out.str(), "A: B [cur]: C [cur]: D [cur]: E: ");
  EXPECT_EQ(s.err.str(), "");
}

TEST(PromptTest, ChoicesMatchWithoutRegardToCaseAndAskAgain) {
  // "xml" is rejected and F is asked again, "JSON" comes back spelled "json", "Table" as "table",
  // and the final Enter with no current value gives "".
  Session s("xml\nJSON\nTable\n\n");
  EXPECT_EQ(*s.p.promptWithValidation("F", "text", {"text", "json"}), "json");
  EXPECT_EQ(*s.p.promptWithValidation("O", "json", {"json", "table"}), "table");
  EXPECT_EQ(*s.p.promptWithValidation("N", "", {"json", "table"}), "");
  EXPECT_EQ(s.out.str(), "F [text]: F [text]: O [json]: N: ");
  EXPECT_EQ(s.err.str(), "[ERROR] 输入无效，可选值: text/json\n");
}

TEST(PromptTest, EndOfInputWithoutAcceptableAnswerFails) {
  // Two rejections are expected from one answer: first "yaml", then the round that meets the end
  // of input, where the current value "xml" is not allowed either.
  Session s("yaml\n");
  auto r = s.p.promptWithValidation("输出格式 (json/table)", "xml", {"json", "table"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "输入已结束，输出格式 (json/table) 没有得到有效的回答");
  EXPECT_EQ(s.err.str(), "[ERROR] 输入无效，可选值: json/table\n"
                         "[ERROR] 输入无效，可选值: json/table\n");
}

TEST(PromptTest, EndOfInputFallsBackToAnAcceptableCurrentValue) {
  // "xml" is read without a line break and rejected; the second prompt then meets the end of
  // input, and the current value "json" is allowed, so it is returned.
  Session s("xml");  // no line break: the input ends with this answer
  EXPECT_EQ(*s.p.promptWithValidation("F", "json", {"text", "json"}), "json");
  EXPECT_EQ(s.out.str(), "F [json]: F [json]: ");
  Session b("maybe\n");
  // "maybe" is rejected, then the end of input gives back the current true.
  EXPECT_EQ(*b.p.promptBool("L", true), "true");
}

TEST(PromptTest, BooleanAnswers) {
  // "yes" is rejected once and the question is asked again; "TRUE" and "False" are accepted
  // whatever their case, and the last Enter keeps false.
  Session s("yes\nTRUE\nFalse\n\n");
  EXPECT_EQ(*s.p.promptBool("开启日志", false), "true");
  EXPECT_EQ(*s.p.promptBool("开启日志", true), "false");
  EXPECT_EQ(*s.p.promptBool("开启日志", false), "false");
  EXPECT_EQ(s.out.str(), "开启日志 (true/false) [false]: 开启日志 (true/false) [false]: "
                         "开启日志 (true/false) [true]: 开启日志 (true/false) [false]: ");
  EXPECT_EQ(s.err.str(), "[ERROR] 输入无效，可选值: true/false\n");
}

TEST(PromptTest, SecretFromAPipeIsOneWord) {
  // From a stream the secret is one word like any other answer, and the current value is shown
  // masked: 20 characters as abcd, 12 stars, wxyz; 8 characters as 8 stars.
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

// Enter everywhere still writes all six keys, in alphabetical order. Empty answers become "", the
// log answer is written as the quoted text "false", output takes its default json, and the new
// file gets mode 0600.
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

// Keys the questions do not cover (region, retries) survive, the Enter for the secret keeps its
// full old value, and a 0644 file ends at 0600.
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
  // The named TOML file is left untouched; its values appear as the current ones and are written
  // into the home YAML file.
  ASSERT_TRUE(Run("\n\n\n\n\n\n", other).ok());
  EXPECT_NE(out_.str().find("Access Key [TOMLAK]: "), std::string::npos);
  EXPECT_NE(out_.str().find("输出格式 (json/table) [table]: "), std::string::npos);
  EXPECT_EQ(ReadFile(other), "access_key = \"TOMLAK\"\noutput = \"table\"\n");
  EXPECT_NE(ReadFile(DefaultFile()).find("access_key: TOMLAK\n"), std::string::npos);
}

TEST_F(RunConfigureTest, InputEndingOnAnInvalidChoiceWritesNothing) {
  // The environment makes the current output value "yaml", which is not allowed, so an input
  // ending on "xml" leaves no acceptable answer and no file is written.
  home_.env().Set("QELVO_OUTPUT", "yaml");
  Status s = Run("\n\nxml\n");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "输入已结束，输出格式 (json/table) 没有得到有效的回答");
  EXPECT_FALSE(std::filesystem::exists(DefaultFile()));
}

TEST_F(RunConfigureTest, HomeDirectoryMissing) {
  std::string explicit_file = home_.Write("s.yaml", "a: b\n");
  // With HOME unset the home file cannot be located, even though a named file was read
  // successfully.
  home_.env().Unset("HOME");
  Status s = Run("\n\n\n\n\n\n", explicit_file);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "获取配置路径失败: 无法获取用户主目录: $HOME is not defined");
}

TEST_F(RunConfigureTest, NeitherWriteSucceeds) {
  std::string explicit_file = home_.Write("s.yaml", "a: b\n");
  std::string not_a_dir = home_.Write("file", "");
  // HOME points at a plain file, so opening a path beneath it fails with "not a directory".
  home_.env().Set("HOME", not_a_dir);
  Status s = Run("\n\n\n\n\n\n", explicit_file);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(),
            "写入配置文件失败: open " + not_a_dir + "/.qelvo-cli.yaml: not a directory");
}

// --- The command in a process of its own: a pipe and a pseudo-terminal ---

// The child's whole environment: the scratch HOME and what a test adds, so
// nothing of the machine's own settings reaches it.
testkit::Env ChildEnv(const ScratchHome& home, testkit::Env extra = {}) {
  // HOME is the only variable set, so the child sees no settings from the machine running the
  // tests.
  extra["HOME"] = home.dir();
  return extra;
}

const std::string& Driver() { return testkit::FromEnvironment("QELVO_CONFIGURE_DRIVER"); }

// The pseudo-terminal turns each line break into a carriage return plus a line feed; dropping the
// carriage returns lets plain "\n" text match.
std::string WithoutCarriageReturns(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c != '\r') plain += c;
  }
  return plain;
}

bool EchoIsOn(int terminal) {
  termios settings{};
  EXPECT_EQ(tcgetattr(terminal, &settings), 0);
  return (settings.c_lflag & ECHO) != 0;
}

TEST(ConfigureProcessTest, PipeFeedsAnswersAndDropsRestOfLines) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", "secret_key: abcdEFGHIJKLMNOPwxyz\n");
  chmod(home.Path(".qelvo-cli.yaml").c_str(), 0644);
  // Every answer keeps only its first word, so "/tmp/a b" is stored as "/tmp/a" and "TABLE" as
  // "table"; the 0644 file is also narrowed to 0600.
  const std::string answers = "AK1 ignored words\nSK2 also ignored\nTABLE x\n\n/tmp/a b\n\n";
  testkit::ProcessResult r = testkit::RunProcess(Driver(), {}, ChildEnv(home), answers);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "[INFO] 开始配置QelvoCLI...\n"
            "Access Key: Secret Key [abcd************wxyz]: 输出格式 (json/table) [json]: "
            "开启日志 (true/false) [false]: 日志文件路径: 日志格式 (text/json): "
            "[OK] 配置已保存到 " + home.Path(".qelvo-cli.yaml") + "\n");
  EXPECT_EQ(r.err, "");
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
  testkit::ProcessResult r =
      testkit::RunProcess(Driver(), {}, ChildEnv(home, {{"QELVO_OUTPUT", "yaml"}}), "a\nb\nxml\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "[ERROR] 输入无效，可选值: json/table\n"
                   "[ERROR] 输入无效，可选值: json/table\n"
                   "错误: 输入已结束，输出格式 (json/table) 没有得到有效的回答\n");
  EXPECT_FALSE(std::filesystem::exists(home.Path(".qelvo-cli.yaml")));
}

TEST(ConfigureProcessTest, GlobalFlagsShowAsCurrentValues) {
  ScratchHome home;
  testkit::ProcessResult r = testkit::RunProcess(
      Driver(), {"--output", "table", "--access-key", "FLAGAK", "--log", "true"}, ChildEnv(home), "\n\n\n\n\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Access Key [FLAGAK]: Secret Key: 输出格式 (json/table) "
                       "[table]: 开启日志 (true/false) [true]: "),
            std::string::npos)
      << r.out;
}

TEST(ConfigureProcessTest, UnreadableNamedFileStopsBeforeTheFirstQuestion) {
  ScratchHome home;
  std::vector<std::string> args = {"--config", home.Path("missing.yaml")};
  // A --config file that cannot be read stops the run during initialisation, so nothing reaches
  // the standard output.
  testkit::ProcessResult r = testkit::RunProcess(Driver(), args, ChildEnv(home));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "错误: 配置初始化失败: 读取指定配置文件 " + home.Path("missing.yaml") + " 失败: open " +
                       home.Path("missing.yaml") + ": no such file or directory\n");
}

TEST(ConfigureProcessTest, TerminalHidesTheSecretAndReadsItWhole) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", "secret_key: abcdEFGHIJKLMNOPwxyz\n");
  // Each pair waits for its text and then sends the reply, with an empty reply just waiting. On
  // the console the secret is the whole line with its outer spaces removed, while the other
  // answers still keep only their first word.
  testkit::TerminalRun run = testkit::RunDialogue(Driver(), {}, ChildEnv(home),
                                                  {
                                                      {"Access Key: ", "AK-typed rest\n"},
                                                      {"Secret Key [abcd************wxyz]: ", "  hidden pass phrase  \n"},
                                                      {"输出格式 (json/table) [json]: ", "Table\n"},
                                                      {"开启日志 (true/false) [false]: ", "yes\n"},
                                                      {"[ERROR] 输入无效，可选值: true/false", ""},
                                                      {"开启日志 (true/false) [false]: ", "TRUE\n"},
                                                      {"日志文件路径: ", "/tmp/log dir/x\n"},
                                                      {"日志格式 (text/json): ", "xml\n"},
                                                      {"[ERROR] 输入无效，可选值: text/json", ""},
                                                      {"日志格式 (text/json): ", "JSON\n"},
                                                      {"[OK] 配置已保存到 " + home.Path(".qelvo-cli.yaml"), ""},
                                                  });
  std::string out = WithoutCarriageReturns(run.terminal);
  ASSERT_EQ(run.unmet, "") << out;
  ASSERT_EQ(run.exit_code, 0) << out;
  EXPECT_NE(out.find("Access Key: AK-typed rest\n"), std::string::npos) << out;  // echoed
  EXPECT_EQ(out.find("hidden"), std::string::npos) << out;                       // not echoed
  // Echo is off during the secret, yet a line break still follows its prompt, so the next question
  // starts on a line of its own.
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
  testkit::TerminalSession session(Driver(), {}, ChildEnv(home));
  ASSERT_TRUE(session.Expect("Access Key: ")) << session.text();
  ASSERT_TRUE(session.Send("\n"));
  ASSERT_TRUE(session.Expect("Secret Key: ")) << session.text();
  // Echo must already be off while the child waits for the secret.
  EXPECT_FALSE(EchoIsOn(session.terminal_fd()));
  ASSERT_TRUE(session.Send("\x03"));  // Ctrl-C
  // The terminal outlives the child, so what the child left can be read.
  EXPECT_EQ(session.Finish(), 128 + SIGINT) << session.text();
  // Exit status 128 + SIGINT shows that the interrupt ended the child, but echo must still be back
  // on and no file may have been written.
  EXPECT_TRUE(EchoIsOn(session.terminal_fd()));
  EXPECT_FALSE(std::filesystem::exists(home.Path(".qelvo-cli.yaml")));
}

}  // namespace
}  // namespace qelvo::cmd
