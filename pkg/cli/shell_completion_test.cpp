// The generated completion scripts, loaded into real shells and driven the
// way each shell drives them, against the cli_demo program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pkg/testkit/process.h"
#include "pkg/testkit/temp_dir.h"

namespace {

struct Outcome {
  std::string output;  // standard output and error together
  int status;
};

Outcome RunShell(const std::string& command) {
  static const qelvo::testkit::Env env = qelvo::testkit::InheritedEnvironment();
  qelvo::testkit::ProcessResult r = qelvo::testkit::RunProcess("/bin/sh", {"-c", command + " 2>&1"}, env);
  return {r.out + r.err, r.exit_code};
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// A scratch directory holding the scripts, a driver per shell and one file
// for file-name completion; cli_demo is found through PATH, as in real use.
class ShellCompletionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new qelvo::testkit::TempDir();
    dir_ = scratch_->path().string();
    const char* demo_path = getenv("CLI_DEMO_PATH");
    if (demo_path == nullptr) {
      setup_error_ = "CLI_DEMO_PATH is not set: run the tests through ctest";
      return;
    }
    std::string demo = demo_path;
    prefix_ = "cd '" + dir_ + "' && PATH='" + demo.substr(0, demo.rfind('/')) + "':$PATH ";
    for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
      Outcome gen = RunShell(prefix_ + "cli_demo completion " + shell + " > " + shell + ".script");
      if (gen.status != 0) {
        setup_error_ += std::string(shell) + ": exit " + std::to_string(gen.status) + " " + gen.output;
      }
    }
    WriteFile(dir_ + "/afile.txt", "");
  }

  // A failure while the suite is set up would only mark the tests skipped;
  // each test fails on it instead.
  void SetUp() override { ASSERT_TRUE(setup_error_.empty()) << setup_error_; }

  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  static Outcome Run(const std::string& command) { return RunShell(prefix_ + command); }

  static std::string ReadScript(const std::string& shell) {
    std::ifstream in(dir_ + "/" + shell + ".script");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static qelvo::testkit::TempDir* scratch_;
  static std::string dir_;
  static std::string prefix_;
  static std::string setup_error_;
};

qelvo::testkit::TempDir* ShellCompletionTest::scratch_ = nullptr;
std::string ShellCompletionTest::dir_;
std::string ShellCompletionTest::prefix_;
std::string ShellCompletionTest::setup_error_;

// complete WORD... sets COMP_WORDS/COMP_CWORD/COMP_LINE/COMP_POINT as bash
// does (the last word is the one under the cursor), calls the function
// registered for cli_demo and prints the sorted candidates on one line.
constexpr const char* kBashDriver = R"SH(
export LC_ALL=C
source ./bash.script || exit 9
registration=$(complete -p cli_demo) || exit 8
fn=${registration#*-F }
fn=${fn%% *}
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$fn" cli_demo "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
    echo
}
)SH";

TEST_F(ShellCompletionTest, BashCompletesCommandsFlagsAndValues) {
  struct Case {
    const char* words;
    const char* want;
  } cases[] = {
      {"cli_demo ''", "completion help sub "},
      {"cli_demo su", "sub "},
      {"cli_demo sub n", "nested "},
      {"cli_demo s ''", "nested other "},
      {"cli_demo -g sub sub ''", "nested other "},
      {"cli_demo --verbose sub o", "other "},
      {"cli_demo sub --f", "--flag --force "},
      {"cli_demo sub -", "--color --count --flag --force --global --help --verbose -f -g -h -v "},
      {"cli_demo sub other --l", "--lazy-opt "},
      {"cli_demo completion ''", "bash fish powershell zsh "},
      {"cli_demo completion bash ''", " "},
      {"cli_demo sec", " "},
      {"cli_demo sub --flag a", "afile.txt "},
      {"cli_demo sub --flag = af", "afile.txt "},
      {"cli_demo help s", "sub "},
      {"cli_demo help sub ''", "nested other "},
      {"cli_demo sub --color ''", "green red "},
      {"cli_demo sub --color g", "green "},
      {"cli_demo sub --color = r", "red "},
      {"cli_demo sub --count ''", " "},
      {"cli_demo sub --count = ''", " "},
  };
  std::string driver = kBashDriver;
  for (const auto& c : cases) driver += std::string("complete_words ") + c.words + "\n";
  WriteFile(dir_ + "/drive.bash", driver);
  Outcome run = Run("bash --norc --noprofile ./drive.bash");
  ASSERT_EQ(run.status, 0) << run.output;
  std::istringstream lines(run.output);
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << run.output;
    EXPECT_EQ(line, c.want) << c.words;
  }
  std::string extra;
  EXPECT_FALSE(std::getline(lines, extra)) << run.output;
}

TEST_F(ShellCompletionTest, BashScriptAsksTheProgram) {
  std::string script = ReadScript("bash");
  for (const char* part : {"__complete", "complete -F __cli_demo_complete 'cli_demo'"}) {
    EXPECT_NE(script.find(part), std::string::npos) << part;
  }
  for (const char* name : {"nested", "lazy-opt", "secret"}) {
    EXPECT_EQ(script.find(name), std::string::npos) << name << " is the program's to name";
  }
}

TEST_F(ShellCompletionTest, ZshScriptLoadsAndRegistersItself) {
  Outcome run = Run(
      "zsh -f -c 'autoload -Uz compinit && compinit -u -D; source ./zsh.script; "
      "print -r -- $_comps[cli_demo]'");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "_cli_demo\n");
}

// Calls the completion function as zsh's completion system would, with
// _describe and _files standing in for the widgets, which only run inside a
// live line editor.
constexpr const char* kZshDriver = R"SH(
autoload -Uz compinit && compinit -u -D
source ./zsh.script || exit 9
_describe() {
    print -rl -- "${(@P)4}"
    [[ $5 == -S ]] && print -- '(no space)'
    return 0
}
_files() { print -- '(files)' }
complete_words() {
    words=("$@")
    CURRENT=$#
    _cli_demo
    print -- '--'
}
)SH";

TEST_F(ShellCompletionTest, ZshOffersTheProgramsCandidatesWithDescriptions) {
  std::string driver = kZshDriver;
  driver += "complete_words cli_demo ''\n";
  driver += "complete_words cli_demo sub --f\n";
  driver += "complete_words cli_demo -g 'a b' sub ''\n";
  driver += "complete_words cli_demo sub --flag ''\n";
  driver += "complete_words cli_demo completion z\n";
  driver += "complete_words cli_demo sub --color ''\n";
  driver += "complete_words cli_demo sub --count ''\n";
  WriteFile(dir_ + "/drive.zsh", driver);
  Outcome run = Run("zsh -f ./drive.zsh");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "completion:Print a completion script\nhelp:Help about any command\nsub:Sub command\n--\n"
            "--flag:a flag value\n--force:force it\n--\n"
            "nested:Nested command\nother:Other command\n--\n"
            "(files)\n--\n"
            "zsh\n--\n"
            "green:calm\nred:warm\n--\n"
            "--\n");
}

// A live interactive zsh on a pseudo-terminal: type a line, press TAB and
// wait for the line editor to show the completed line.
constexpr const char* kZshLiveDriver = R"SH(
zmodload zsh/zpty
zpty z 'TERM=dumb zsh -f -i'
zpty -w z 'PS1="%% "; autoload -Uz compinit; compinit -u -D; source ./zsh.script; print ready""ready'
zpty -r z out '*readyready*'
expect_completion() {
    zpty -w -n z $'\C-u'"$1"$'\t'
    zpty -r z out "*$2*" && print -r -- "completed: $2"
}
expect_completion 'cli_demo su' 'cli_demo sub '
expect_completion 'cli_demo sub --fl' 'cli_demo sub --flag '
expect_completion 'cli_demo -g x s oth' 'cli_demo -g x s other '
expect_completion 'cli_demo completion pow' 'cli_demo completion powershell '
zpty -d z
)SH";

TEST_F(ShellCompletionTest, ZshCompletesInALiveLineEditor) {
  WriteFile(dir_ + "/live.zsh", kZshLiveDriver);
  // timeout only ends a session whose expected line never shows.
  Outcome run = Run("timeout 60 zsh -f ./live.zsh");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "completed: cli_demo sub \n"
            "completed: cli_demo sub --flag \n"
            "completed: cli_demo -g x s other \n"
            "completed: cli_demo completion powershell \n");
}

TEST_F(ShellCompletionTest, FishOffersTheProgramsCandidatesWithDescriptions) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"cli_demo sub --f", "--flag\ta flag value\n--force\tforce it\n"},
      {"cli_demo s", "sub\tSub command\n"},
      {"cli_demo -v sub ", "nested\tNested command\nother\tOther command\n"},
      {"cli_demo sub --flag af", "afile.txt\n"},
      {"cli_demo completion p", "powershell\n"},
      {"cli_demo completion bash ", ""},
      {"cli_demo sub --color ", "green\tcalm\nred\twarm\n"},
      {"cli_demo sub --color=r", "--color=red\twarm\n"},
      {"cli_demo sub --count ", ""},
  };
  for (const auto& c : cases) {
    Outcome run = Run(std::string("fish --no-config -c 'source ./fish.script; complete -C \"") +
                      c.line + "\"'");
    EXPECT_EQ(run.status, 0) << c.line << "\n" << run.output;
    EXPECT_EQ(run.output, c.want) << c.line;
  }
}

// No PowerShell here: check the script hooks the program's request command
// and that the answers it parses come back as it expects them.
TEST_F(ShellCompletionTest, PowerShellScriptUsesTheRequestProtocol) {
  std::string script = ReadScript("powershell");
  for (const char* part : {"Register-ArgumentCompleter -Native -CommandName 'cli_demo'",
                           "& $Program __complete @Words $Partial",
                           "$Out[-1].TrimStart(':')", "-split \"`t\", 2",
                           "CompletionResult]::new("}) {
    EXPECT_NE(script.find(part), std::string::npos) << part;
  }
  Outcome answer = Run("cli_demo __complete sub ''");
  EXPECT_EQ(answer.output, "nested\tNested command\nother\tOther command\n:4\n");
}

}  // namespace
