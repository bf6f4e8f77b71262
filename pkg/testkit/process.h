// Child processes for tests: a program run with exactly the arguments,
// environment and standard input a test gives, its outputs and exit
// collected, and a hang turned into a failure instead of a stalled run.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelvo::testkit {

using Env = std::map<std::string, std::string>;

// Long enough for a sanitizer build on a loaded machine, short enough that a
// hung child fails its test well inside CTest's own limit.
inline constexpr std::chrono::seconds kHangGuard{60};

struct ProcessResult {
  int exit_code = -1;  // 128 + the signal when the process was killed
  std::string out;
  std::string err;
  size_t peak_rss_bytes = 0;  // the child's largest resident set
};

// A pipe whose two ends do not leak into other children; dup2 onto a child's
// standard stream clears the flag there. Throws when no pipe can be made.
struct Pipe {
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead() { Close(fd[0]); }
  void CloseWrite() { Close(fd[1]); }
  static void Close(int& f);
  int fd[2] = {-1, -1};
};

// Runs program with args in exactly env (nothing is inherited), feeding input
// on its standard input and collecting both output streams until it ends. A
// process still running after timeout is killed and "<killed by the test…>"
// ends its err.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const Env& env,
                         const std::string& input = "", std::chrono::milliseconds timeout = kHangGuard);

// File actions for Spawn, destroyed on every way out, a failed start
// included.
struct FileActions {
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t actions;
};

// Starts program with args in exactly env and the file actions given, and
// returns its pid; throws when it cannot start. A test run under nohup or in
// the background ignores SIGINT, SIGHUP or SIGTERM, and a child would inherit
// that: it gets the defaults instead, as a program started from a terminal
// does, and no signal blocked.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const Env& env,
            const posix_spawn_file_actions_t& actions);

// In a child between fork and exec: SIGINT, SIGTERM and SIGHUP at their
// defaults and no signal blocked, as a program started from a terminal has
// them, whatever the test run ignores (under nohup, as a background job).
void ResetChildSignals();

// Runs body in a forked copy of this process, for code that must run under
// limits or signals the test itself cannot take (a file-size limit, a
// handler that raises): the child starts with the default dispositions of
// SIGINT, SIGTERM and SIGHUP and no signal blocked, and exits with what body
// returns. Returns its pid; throws when it cannot fork.
pid_t Fork(const std::function<int()>& body);

// Fork, then waits for the child and returns its exit code as
// ProcessResult::exit_code counts it; a child still running after timeout is
// killed (128 + SIGKILL).
int RunInChild(const std::function<int()>& body, std::chrono::milliseconds timeout = kHangGuard);

// Waits for pid (retrying on EINTR) and returns its exit code as
// ProcessResult::exit_code counts it.
int WaitExitCode(pid_t pid);

// The shell's view of a wait status: the exit status, or 128 + the signal.
int ExitCodeOf(int status);

// This process's own environment, for a child that must see what a user's
// shell would (a real shell that reads its settings).
Env InheritedEnvironment();

// A value CTest hands a test through its ENVIRONMENT (a program's path, a
// folder): a missing or empty one ends the run with a message naming it
// (exit 2), since no test means anything without it.
const std::string& FromEnvironment(const std::string& name);

// The path of name in the directories of $PATH, or name itself.
std::string FindOnPath(const std::string& name);

}  // namespace qelvo::testkit
