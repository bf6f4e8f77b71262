// What the end-to-end tests need around the real programs: where they are,
// and a qelvo-sandbox gateway on a free loopback port. Processes, terminals
// and scratch directories come from pkg/testkit.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkg/testkit/process.h"
#include "pkg/testkit/temp_dir.h"
#include "pkg/testkit/terminal.h"

namespace qelvo::e2e {

using testkit::Env;
using testkit::ProcessResult;
using testkit::RunOnTerminal;
using testkit::RunProcess;
using testkit::TempDir;
using testkit::TerminalRun;

// The programs under test, from the environment CTest gives each test
// (QELVO_CLI_PROGRAM, QELVO_SANDBOX_PROGRAM), and the checkout
// (QELVO_SOURCE_DIR, set by the shared test entry point); a missing one ends
// the run with a message naming it.
const std::string& CliProgram();
const std::string& SandboxProgram();
std::filesystem::path SourceDir();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);
std::vector<std::string> SplitLines(const std::string& text);

// A running qelvo-sandbox with its own state directory, stopped (SIGTERM)
// when the object goes. Its request log (stderr) goes to a file.
class Sandbox {
 public:
  // Starts the program on port 0 with a --credential for each of
  // credentials ("AK:SK") and a --fault for each of faults ("AK=VALUE"), and
  // waits for its ready line; on failure returns nullptr and says why in
  // error.
  static std::unique_ptr<Sandbox> Start(const std::string& program,
                                        const std::vector<std::string>& credentials,
                                        const std::vector<std::string>& faults, std::string& error);
  // The same with extra_args after the others; the form above passes
  // "--stateless", so that every action answers its response example.
  static std::unique_ptr<Sandbox> Start(const std::string& program,
                                        const std::vector<std::string>& credentials,
                                        const std::vector<std::string>& faults,
                                        const std::vector<std::string>& extra_args,
                                        std::string& error);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The variables of its "export NAME=VALUE" lines.
  const Env& exports() const { return exports_; }
  std::string RequestLog() const { return ReadFile(log_path_); }

  // GET /_sandbox/stats, asked with curl on a connection of its own (which
  // the connections count includes); nullopt when it cannot be read.
  struct Counts {
    long long connections = 0;  // TCP connections accepted since start
    long long requests = 0;     // requests answered before this one
  };
  std::optional<Counts> Stats() const;

 private:
  Sandbox() = default;

  TempDir state_;
  std::filesystem::path log_path_;
  pid_t pid_ = -1;
  int port_ = 0;
  Env exports_;
};

}  // namespace qelvo::e2e
