// The completion scripts of the real qelvo-cli in real bash, zsh and fish:
// on a table of command lines each shell offers exactly the candidates the
// program's completion request answers (products, actions, flags as before;
// values now too), and never file names where the answer forbids them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

using Words = std::vector<std::string>;

// The table: the words after the program, the last one under the cursor.
const std::vector<Words>& Lines() {
  static const std::vector<Words> lines = {
      {""},
      {"qn"},
      {"qnet", ""},
      {"qnet", "DescribeVpc"},
      {"qnet", "DescribeVpcs", "--re"},
      {"qnet", "DescribeVpcs", "-"},
      {"-o", "json", "qcompute", "CreateInst"},
      {"--log", "qblock", "AttachD"},
      {"help", "qb"},
      {"completion", ""},
      {"configure", "--"},
      {"find", "--pro"},
      {"-o", ""},
      {"qblock", "CreateDisk", "--storageType", ""},
      {"qnet", "DescribeVpcs", "--cli-query", ""},  // nothing, and no file names
      {"nosuch", ""},
  };
  return lines;
}

std::string SingleQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out.append("'\\''");
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Each line's candidates, sorted and joined by blanks; one line per call.
std::vector<std::string> Normalised(const std::string& output) {
  std::vector<std::string> rows;
  for (const auto& block : SplitLines(output)) {
    std::istringstream words(block);
    std::vector<std::string> values;
    for (std::string w; words >> w;) values.push_back(w);
    std::sort(values.begin(), values.end());
    std::string row;
    for (const auto& v : values) row.append(v).append(" ");
    rows.push_back(row);
  }
  return rows;
}

class CompletionShellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "bin");
    std::filesystem::create_symlink(CliProgram(), dir_.path() / "bin" / "qelvo-cli");
    WriteFile(dir_.path() / "afile.txt", "");
    for (const char* shell : {"bash", "zsh", "fish"}) {
      ProcessResult gen = RunProcess(CliProgram(), {"completion", shell}, Env{{"HOME", dir_.path()}});
      ASSERT_EQ(gen.exit_code, 0) << gen.err;
      WriteFile(dir_.path() / (std::string(shell) + ".script"), gen.out);
    }
  }

  // Runs script in shell inside the scratch folder, the program on PATH.
  ProcessResult Shell(const std::string& shell, const std::vector<std::string>& args,
                      const std::string& script) const {
    std::string drive = "cd ";
    drive.append(SingleQuoted(dir_.path())).append(" || exit 7\n").append(script);
    WriteFile(dir_.path() / "drive", drive);
    std::vector<std::string> all = args;
    all.push_back((dir_.path() / "drive").string());
    return RunProcess(shell, all,
                      Env{{"HOME", dir_.path()},
                          {"PATH", (dir_.path() / "bin").string() + ":/usr/bin:/bin"},
                          {"LC_ALL", "C.UTF-8"},
                          {"QELVO_COMPLETION_LIVE", "0"}});
  }

  // What the program itself answers for each line (values only).
  std::vector<std::string> Answers() const {
    std::string joined;
    for (const Words& line : Lines()) {
      Words request = {"__complete"};
      request.insert(request.end(), line.begin(), line.end());
      ProcessResult r = RunProcess(CliProgram(), request, Env{{"HOME", dir_.path()}});
      std::vector<std::string> rows = SplitLines(r.out);
      rows.pop_back();  // the directive
      for (const auto& row : rows) joined.append(row.substr(0, row.find('\t'))).append(" ");
      joined += "\n";
    }
    return Normalised(joined);
  }

  TempDir dir_;
};

constexpr char kBashDriver[] = R"SH(
source ./bash.script || exit 9
complete_words() {
    COMP_WORDS=(qelvo-cli "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    __qelvo_cli_complete qelvo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    echo "${COMPREPLY[*]}"
}
)SH";

constexpr char kZshDriver[] = R"SH(
autoload -Uz compinit && compinit -u -D
source ./zsh.script || exit 9
_describe() { local c; for c in "${(@P)4}"; do print -rn -- "${c%%:*} "; done; return 0 }
_files() { print -rn -- '(files) ' }
complete_words() {
    words=(qelvo-cli "$@")
    CURRENT=${#words}
    _qelvo_cli
    print
}
)SH";

TEST_F(CompletionShellsTest, EveryShellOffersWhatTheProgramAnswers) {
  std::vector<std::string> expected = Answers();
  ASSERT_EQ(expected.size(), Lines().size());
  EXPECT_EQ(expected[1], "qnat qnet ");
  EXPECT_EQ(expected[13], "SAS SATA SSD ");
  EXPECT_EQ(expected[14], "");

  std::string bash = kBashDriver, zsh = kZshDriver, fish = "source ./fish.script\n";
  for (const Words& line : Lines()) {
    std::string words, text = "qelvo-cli";
    for (const auto& w : line) {
      words.append(" ").append(SingleQuoted(w));
      text.append(" ").append(w);
    }
    bash.append("complete_words").append(words).append("\n");
    zsh.append("complete_words").append(words).append("\n");
    fish.append("echo (complete -C ").append(SingleQuoted(text)).append(" | string split -f1 \\t)\n");
  }
  struct Run {
    const char* shell;
    std::vector<std::string> args;
    std::string script;
  } runs[] = {{"bash", {"--norc", "--noprofile"}, bash}, {"zsh", {"-f"}, zsh}, {"fish", {"--no-config"}, fish}};
  for (const Run& run : runs) {
    ProcessResult r = Shell(std::string("/usr/bin/") + run.shell, run.args, run.script);
    ASSERT_EQ(r.exit_code, 0) << run.shell << ": " << r.err;
    EXPECT_EQ(Normalised(r.out), expected) << run.shell << "\n" << r.out;
  }
}

}  // namespace
}  // namespace qelvo::e2e
