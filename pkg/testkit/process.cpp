#include "pkg/testkit/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace qelvo::testkit {
namespace {

std::vector<std::string> EnvLines(const Env& env) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : env) lines.push_back(name + "=" + value);
  return lines;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// Moves input into the child and both of its outputs into result until the
// outputs end or the time is up (then the child is killed).
void Pump(pid_t pid, Pipe& in, Pipe& out, Pipe& err, const std::string& input,
          std::chrono::milliseconds timeout, ProcessResult& result) {
  size_t written = 0;
  if (input.empty()) in.CloseWrite();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.err += "\n<killed by the test: still running after " + std::to_string(timeout.count()) + " ms>";
      return;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    char buf[65536];
    std::string* sinks[2] = {&result.out, &result.err};
    Pipe* sources[2] = {&out, &err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) sinks[i]->append(buf, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) sources[i]->CloseRead();
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in.fd[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A child that stops reading early (EPIPE) simply gets no more input.
      if (written == input.size() || (n < 0 && errno != EINTR && errno != EAGAIN)) in.CloseWrite();
    }
  }
}

}  // namespace

Pipe::Pipe() {
  if (pipe2(fd, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
}

Pipe::~Pipe() {
  CloseRead();
  CloseWrite();
}

void Pipe::Close(int& f) {
  if (f >= 0) close(f);
  f = -1;
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const Env& env,
            const posix_spawn_file_actions_t& actions) {
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = EnvLines(env);
  auto argv = Pointers(argv_texts);
  auto envp = Pointers(env_texts);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signo);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn " + program);
  return pid;
}

void ResetChildSignals() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

pid_t Fork(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    ResetChildSignals();
    _exit(body());
  }
  return pid;
}

int RunInChild(const std::function<int()>& body, std::chrono::milliseconds timeout) {
  // The child holds the write end until it ends, so the read end tells the
  // parent when without a polling loop.
  Pipe alive;
  pid_t pid = Fork([&] {
    alive.CloseRead();
    return body();
  });
  alive.CloseWrite();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{alive.fd[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    char byte;
    if (ready > 0 && read(alive.fd[0], &byte, 1) <= 0) break;
  }
  return WaitExitCode(pid);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int WaitExitCode(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const Env& env,
                         const std::string& input, std::chrono::milliseconds timeout) {
  // A child that ends before reading all of its input must not take the test
  // down with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
  pid_t pid = -1;
  {
    FileActions f;
    posix_spawn_file_actions_adddup2(&f.actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&f.actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&f.actions, err.fd[1], 2);
    pid = Spawn(program, args, env, f.actions);
  }
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();

  ProcessResult result;
  Pump(pid, in, out, err, input, timeout, result);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.exit_code = ExitCodeOf(status);
  result.peak_rss_bytes = static_cast<size_t>(usage.ru_maxrss) * 1024;
  return result;
}

Env InheritedEnvironment() {
  Env env;
  for (char** line = environ; *line != nullptr; ++line) {
    std::string text = *line;
    size_t eq = text.find('=');
    if (eq != std::string::npos) env.emplace(text.substr(0, eq), text.substr(eq + 1));
  }
  return env;
}

const std::string& FromEnvironment(const std::string& name) {
  static std::map<std::string, std::string> cached;
  auto found = cached.find(name);
  if (found != cached.end()) return found->second;
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') {
    std::fprintf(stderr, "%s is not set: run the tests through ctest\n", name.c_str());
    std::exit(2);
  }
  return cached.emplace(name, value).first->second;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

}  // namespace qelvo::testkit
