/*
 * Runs a program on a pseudo-terminal made by forkpty, so a test can read what it writes and type
 * into it. The constructor builds argv, envp and the optional output file before forking. Expect
 * and Finish pull output through ReadMore into text_, each call under a fresh deadline of
 * timeout_, and Expect moves consumed_ past each match so later needles are searched only in newer
 * text. Finish stores the reaped code in exit_code_, and the destructor kills and reaps only a
 * child that still lacks one.
 */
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

// Pointers into texts for execve, ending with the null entry it needs; texts must outlive them and
// must not be resized meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

TerminalSession::TerminalSession(const std::string& program, const std::vector<std::string>& args, const Env& env,
                                 const std::optional<std::filesystem::path>& stdout_file,
                                 std::optional<TerminalSize> size, std::chrono::milliseconds timeout)
    : timeout_(timeout), stdout_file_(stdout_file) {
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
  winsize window{};
  if (size) {
    window.ws_row = size->rows;
    window.ws_col = size->columns;
  }
  // The child's standard streams become the terminal's slave side; the parent gets the master in
  // fd_, and the child sees 0 here.
  pid_ = forkpty(&fd_, nullptr, nullptr, &window);
  if (pid_ == 0) {
    // Only standard output moves to the file; out_fd is close-on-exec, so execve drops the extra
    // descriptor.
    if (out_fd >= 0) dup2(out_fd, STDOUT_FILENO);
    ResetChildSignals();
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; _exit skips the atexit handlers and stdio buffers copied
    // from the parent.
    _exit(127);
  }
  // Closed before a failed forkpty throws, so the descriptor does not leak.
  if (out_fd >= 0) close(out_fd);
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "forkpty");
}

TerminalSession::~TerminalSession() {
  if (exit_code_ < 0) {
    kill(pid_, SIGKILL);
    WaitExitCode(pid_);
  }
  if (fd_ >= 0) close(fd_);
}

bool TerminalSession::ReadMore(std::chrono::steady_clock::time_point deadline) {
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The child is killed but not reaped here; a later Finish or the destructor collects its 128 +
    // SIGKILL status.
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      text_ += "\n<killed by the test: still running after " + std::to_string(timeout_.count()) + " ms>";
      return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    if (p.revents == 0) continue;
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // EIO once the child has closed the terminal
    text_.append(buf, static_cast<size_t>(n));
    return true;
  }
}

bool TerminalSession::Expect(const std::string& needle) {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  // Searching from consumed_ keeps an earlier match from satisfying this call, and a needle split
  // across two reads still matches because text_ keeps everything.
  while (text_.find(needle, consumed_) == std::string::npos) {
    if (!ReadMore(deadline)) return false;
  }
  // For example, "name: " found at offset 0 sets consumed_ to 6.
  consumed_ = text_.find(needle, consumed_) + needle.size();
  return true;
}

bool TerminalSession::Send(const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(fd_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

int TerminalSession::Finish() {
  if (exit_code_ >= 0) return exit_code_;
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  // Drains until the terminal ends or the deadline kills the child, then reaps it.
  while (ReadMore(deadline)) {
  }
  exit_code_ = WaitExitCode(pid_);
  return exit_code_;
}

std::string TerminalSession::out() const {
  if (!stdout_file_) return "";
  std::ifstream in(*stdout_file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Env& env,
                          const std::optional<std::filesystem::path>& stdout_file,
                          std::chrono::milliseconds timeout) {
  return RunDialogue(program, args, env, {}, stdout_file, timeout);
}

TerminalRun RunDialogue(const std::string& program, const std::vector<std::string>& args, const Env& env,
                        const std::vector<DialogueStep>& steps,
                        const std::optional<std::filesystem::path>& stdout_file,
                        std::chrono::milliseconds timeout) {
  TerminalSession session(program, args, env, stdout_file, std::nullopt, timeout);
  TerminalRun run;
  for (const DialogueStep& step : steps) {
    // Expect fails either because the child ended or because it was killed at the deadline; Finish
    // below then only drains what is left and reaps.
    if (!session.Expect(step.expect)) {
      run.unmet = step.expect;
      break;
    }
    if (!step.answer.empty()) session.Send(step.answer);
  }
  run.exit_code = session.Finish();
  run.terminal = session.text();
  run.out = session.out();
  return run;
}

}  // namespace qelvo::testkit
