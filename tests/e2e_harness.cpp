#include "tests/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qelvo::e2e {
namespace {

constexpr std::chrono::seconds kHangGuard{60};
constexpr std::string_view kListening = "qelvo-sandbox: listening on https://127.0.0.1:";
constexpr std::string_view kExport = "export ";

// A pipe whose two ends do not leak into other children; dup2 onto a child's
// standard stream clears the flag there.
struct Pipe {
  Pipe() {
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() { Close(fd[0]); }
  void CloseWrite() { Close(fd[1]); }
  static void Close(int& f) {
    if (f >= 0) close(f);
    f = -1;
  }
  int fd[2] = {-1, -1};
};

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

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const Env& env,
            const posix_spawn_file_actions_t& actions) {
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = EnvLines(env);
  auto argv = Pointers(argv_texts);
  auto envp = Pointers(env_texts);
  // A test run under nohup or in the background ignores SIGINT, SIGHUP or
  // SIGTERM, and a child would inherit that: it gets the defaults, as a
  // program started from a terminal does, and no signal blocked.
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

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Moves input into the child and both of its outputs into result until the
// outputs end or the hang guard fires (then the child is killed).
void Pump(pid_t pid, Pipe& in, Pipe& out, Pipe& err, const std::string& input,
          ProcessResult& result) {
  size_t written = 0;
  if (input.empty()) in.CloseWrite();
  auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.err += "\n<killed by the test: still running after " +
                    std::to_string(kHangGuard.count()) + " s>";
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

std::string Unquote(std::string value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const Env& env, const std::string& input) {
  // A child that ends before reading all of its input must not take the test
  // down with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  pid_t pid = Spawn(program, args, env, actions);
  posix_spawn_file_actions_destroy(&actions);
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();

  ProcessResult result;
  Pump(pid, in, out, err, input, result);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.exit_code = ExitCodeOf(status);
  result.peak_rss_bytes = static_cast<size_t>(usage.ru_maxrss) * 1024;
  return result;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/qelvo-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::unique_ptr<Sandbox> Sandbox::Start(const std::string& program,
                                        const std::vector<std::string>& credentials,
                                        const std::vector<std::string>& faults, std::string& error) {
  return Start(program, credentials, faults, {"--stateless"}, error);
}

std::unique_ptr<Sandbox> Sandbox::Start(const std::string& program,
                                        const std::vector<std::string>& credentials,
                                        const std::vector<std::string>& faults,
                                        const std::vector<std::string>& extra_args,
                                        std::string& error) {
  std::unique_ptr<Sandbox> sandbox(new Sandbox());
  sandbox->log_path_ = sandbox->state_.path() / "requests.log";
  std::vector<std::string> args{"--port", "0", "--state-dir", sandbox->state_.path() / "state"};
  for (const auto& pair : credentials) {
    args.push_back("--credential");
    args.push_back(pair);
  }
  for (const auto& fault : faults) {
    args.push_back("--fault");
    args.push_back(fault);
  }
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  Env env;
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;

  Pipe out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, sandbox->log_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  sandbox->pid_ = Spawn(program, args, env, actions);
  posix_spawn_file_actions_destroy(&actions);
  out.CloseWrite();

  // The ready line comes last, after the export lines.
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (text.find(kListening) == std::string::npos || text.back() != '\n') {
    pollfd fd{out.fd[0], POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    char buf[4096];
    ssize_t n = left.count() > 0 && poll(&fd, 1, static_cast<int>(left.count())) > 0
                    ? read(out.fd[0], buf, sizeof buf)
                    : 0;
    if (n <= 0) {
      error = "qelvo-sandbox did not get ready; stdout: " + text + "; stderr: " +
              sandbox->RequestLog();
      return nullptr;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  for (const auto& line : SplitLines(text)) {
    if (line.rfind(kListening, 0) == 0) sandbox->port_ = std::atoi(line.c_str() + kListening.size());
    if (line.rfind(kExport, 0) != 0) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    sandbox->exports_[line.substr(kExport.size(), eq - kExport.size())] =
        Unquote(line.substr(eq + 1));
  }
  return sandbox;
}

namespace {

// The number after "name": in a flat JSON object, or -1.
long long MemberNumber(const std::string& json, const std::string& name) {
  size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  return std::strtoll(json.c_str() + at + name.size() + 3, nullptr, 10);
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

}  // namespace

std::optional<Sandbox::Counts> Sandbox::Stats() const {
  auto ca = exports_.find("QELVO_CA_BUNDLE");
  if (ca == exports_.end()) return std::nullopt;
  std::string url = "https://localhost:" + std::to_string(port_) + "/_sandbox/stats";
  Env env;
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  ProcessResult r = RunProcess(FindOnPath("curl"), {"-sS", "--noproxy", "*", "--cacert", ca->second, url}, env);
  Counts counts{MemberNumber(r.out, "connections"), MemberNumber(r.out, "requests")};
  if (r.exit_code != 0 || counts.connections < 0 || counts.requests < 0) return std::nullopt;
  return counts;
}

Sandbox::~Sandbox() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace qelvo::e2e
