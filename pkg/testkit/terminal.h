// A program on a real pseudo-terminal, as a person at a terminal runs it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pkg/testkit/process.h"

namespace qelvo::testkit {

struct TerminalRun {
  int exit_code = -1;    // as ProcessResult::exit_code
  std::string terminal;  // everything written to the terminal, as written
  std::string out;       // standard output, when it went to a file
};

// Runs program with args in exactly env, its standard input and error on a
// new pseudo-terminal; standard output goes to stdout_file when one is given
// (and is read back into out), else to the terminal too. The child gets the
// default dispositions of SIGINT, SIGTERM and SIGHUP and no blocked signal;
// one still running after timeout is killed.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Env& env,
                          const std::optional<std::filesystem::path>& stdout_file = std::nullopt,
                          std::chrono::milliseconds timeout = kHangGuard);

}  // namespace qelvo::testkit
