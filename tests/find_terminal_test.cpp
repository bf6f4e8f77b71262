// find with its error stream on a pseudo-terminal: the count of the hits
// left out shows there, and only there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

struct TerminalRun {
  int exit_code = -1;
  std::string terminal;
  std::string out;
};

TerminalRun FindOnTerminal(const std::vector<std::string>& args, const TempDir& dir) {
  std::string out_path = (dir.path() / "find.out").string();
  std::string home = dir.path().string();
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::dup2(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::clearenv();
    ::setenv("HOME", home.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(QELVO_CLI_PROGRAM), const_cast<char*>("find")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QELVO_CLI_PROGRAM, argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) run.terminal.append(buffer, static_cast<size_t>(n));
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fd);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(out_path);
  return run;
}

TEST(FindTerminalTest, SaysHowManyMoreOnlyOnATerminal) {
  TempDir dir;
  ProcessResult all = RunProcess(QELVO_CLI_PROGRAM, {"find", "list", "networks", "--limit", "0"},
                                 Env{{"HOME", dir.path().string()}});
  size_t total = SplitLines(all.out).size();
  ASSERT_GT(total, 2u);

  TerminalRun two = FindOnTerminal({"list", "networks", "--limit", "2"}, dir);
  EXPECT_EQ(two.exit_code, 0);
  EXPECT_EQ(SplitLines(two.out).size(), 2u);
  std::string more = "还有 ";
  more.append(std::to_string(total - 2)).append(" 条结果未显示 (使用 --limit 0 显示全部)\r\n");
  EXPECT_EQ(two.terminal, more);

  TerminalRun every = FindOnTerminal({"list", "networks", "--limit", "0"}, dir);
  EXPECT_EQ(every.terminal, "") << "nothing left out, nothing said";

  ProcessResult piped = RunProcess(QELVO_CLI_PROGRAM, {"find", "list", "networks", "--limit", "2"},
                                   Env{{"HOME", dir.path().string()}});
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace qelvo::e2e
