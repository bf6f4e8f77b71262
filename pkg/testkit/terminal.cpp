#include "pkg/testkit/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qelvo::testkit {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads the terminal until the child has closed it (EIO) or the time is up.
bool ReadTerminal(int fd, std::chrono::milliseconds timeout, std::string& terminal) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return true;
    if (p.revents == 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    terminal.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Env& env,
                          const std::optional<std::filesystem::path>& stdout_file,
                          std::chrono::milliseconds timeout) {
  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
  auto argv = Pointers(argv_texts);
  auto envp = Pointers(env_texts);
  int out_fd = -1;
  if (stdout_file) {
    out_fd = open(stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out_fd < 0) throw std::system_error(errno, std::generic_category(), "open " + stdout_file->string());
  }
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (out_fd >= 0) dup2(out_fd, STDOUT_FILENO);
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) signal(signo, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (out_fd >= 0) close(out_fd);
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "forkpty");
  TerminalRun run;
  if (!ReadTerminal(fd, timeout, run.terminal)) {
    kill(pid, SIGKILL);
    run.terminal += "\n<killed by the test: still running after " + std::to_string(timeout.count()) + " ms>";
  }
  close(fd);
  run.exit_code = WaitExitCode(pid);
  if (stdout_file) run.out = ReadWhole(*stdout_file);
  return run;
}

}  // namespace qelvo::testkit
