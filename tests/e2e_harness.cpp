/*
 * Finds the programs under test and the checkout through environment lookups, gives whole-file and
 * line-splitting helpers, and runs a qelvo-sandbox child for the tests. Sandbox::Start spawns the
 * gateway with a scratch state directory, stdin on /dev/null, stdout on a pipe and stderr in a
 * request log file. It then reads stdout until the ready line and takes the port and the export
 * variables from that text. Stats asks the running gateway for its counters through curl, trusting
 * the CA bundle named in those exports. The destructor sends the child SIGTERM and waits for it.
 */
#include "tests/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qelvo::e2e {
namespace {

using testkit::kHangGuard;
using testkit::Pipe;
using testkit::Spawn;
// The port follows this prefix directly, so the digits right after it are parsed as the port.
constexpr std::string_view kListening = "qelvo-sandbox: listening on https://127.0.0.1:";
constexpr std::string_view kExport = "export ";

// Strips one pair of single quotes only when both ends have one, e.g. 'a b' becomes a b; a lone '
// or an unquoted value is returned unchanged.
std::string Unquote(std::string value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

const std::string& CliProgram() { return testkit::FromEnvironment("QELVO_CLI_PROGRAM"); }

const std::string& SandboxProgram() { return testkit::FromEnvironment("QELVO_SANDBOX_PROGRAM"); }

std::filesystem::path SourceDir() { return testkit::FromEnvironment("QELVO_SOURCE_DIR"); }

// A file that cannot be opened gives no characters, so the result is then an empty string.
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

// getline drops the final newline without adding an empty entry: "a\nb\n" gives {"a", "b"}, and ""
// gives no lines.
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
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<Sandbox> sandbox(new Sandbox());
  sandbox->log_path_ = sandbox->state_.path() / "requests.log";
  // Port 0 lets the gateway pick a free port, which is then read back from its ready line.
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
  {
    testkit::FileActions f;
    posix_spawn_file_actions_addopen(&f.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&f.actions, out.fd[1], 1);
    // stderr becomes the request log, created with mode 0600 and truncated for each start.
    posix_spawn_file_actions_addopen(&f.actions, 2, sandbox->log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    sandbox->pid_ = Spawn(program, args, env, f.actions);
  }
  // Closing the parent's write end lets read return 0 once the child exits, instead of the
  // parent's own copy keeping the pipe open until the deadline.
  out.CloseWrite();

  // The ready line comes last, after the export lines.
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  // Reading stops only when the ready line is present and the text ends with a newline, so the
  // last line read is complete.
  while (text.find(kListening) == std::string::npos || text.back() != '\n') {
    pollfd fd{out.fd[0], POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    char buf[4096];
    // Once the deadline has passed, or poll times out or fails, n is 0 and the loop gives up.
    ssize_t n = left.count() > 0 && poll(&fd, 1, static_cast<int>(left.count())) > 0
                    ? read(out.fd[0], buf, sizeof buf)
                    : 0;
    // Returning nullptr destroys the half-built sandbox, and its destructor terminates the child
    // that was already spawned.
    if (n <= 0) {
      error = "qelvo-sandbox did not get ready; stdout: " + text + "; stderr: " +
              sandbox->RequestLog();
      return nullptr;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  for (const auto& line : SplitLines(text)) {
    // atoi stops at the first non-digit, so "…:8443" followed by anything else gives 8443.
    if (line.rfind(kListening, 0) == 0) sandbox->port_ = std::atoi(line.c_str() + kListening.size());
    if (line.rfind(kExport, 0) != 0) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // "export NAME='v w'" stores NAME with the value v w.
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
  // The +3 skips the two quotes and the colon; in {"connections":4,"requests":7}, "requests" reads
  // "7}" and gives 7. A value with no leading digits gives 0.
  return std::strtoll(json.c_str() + at + name.size() + 3, nullptr, 10);
}

}  // namespace

std::optional<Sandbox::Counts> Sandbox::Stats() const {
  auto ca = exports_.find("QELVO_CA_BUNDLE");
  if (ca == exports_.end()) return std::nullopt;
  std::string url = "https://localhost:" + std::to_string(port_) + "/_sandbox/stats";
  Env env;
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  // Only PATH is passed and --noproxy "*" is set, so curl goes straight to the loopback port.
  ProcessResult r = RunProcess(testkit::FindOnPath("curl"), {"-sS", "--noproxy", "*", "--cacert", ca->second, url}, env);
  Counts counts{MemberNumber(r.out, "connections"), MemberNumber(r.out, "requests")};
  // A failed curl run or a missing member (-1) makes the counts unreadable.
  if (r.exit_code != 0 || counts.connections < 0 || counts.requests < 0) return std::nullopt;
  return counts;
}

Sandbox::~Sandbox() {
  // pid_ keeps its default of -1 when no child was spawned.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  testkit::WaitExitCode(pid_);
}

}  // namespace qelvo::e2e
