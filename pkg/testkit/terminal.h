// A program on a real pseudo-terminal, as a person at a terminal runs it.
#pragma once

#include <sys/types.h>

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
  std::string unmet;     // RunDialogue: the first text that never came, else empty
};

struct TerminalSize {
  unsigned short rows = 24;
  unsigned short columns = 80;
};

// A program whose standard input and error (and output, unless stdout_file is
// given) are a new pseudo-terminal that the test reads and types into. The
// child gets the default dispositions of SIGINT, SIGTERM and SIGHUP and no
// blocked signal; without a size the terminal reports 0 rows and columns.
// timeout bounds each wait (one Expect, Finish); a child still running when
// one passes is killed, and "<killed by the test…>" ends text().
class TerminalSession {
 public:
  TerminalSession(const std::string& program, const std::vector<std::string>& args, const Env& env,
                  const std::optional<std::filesystem::path>& stdout_file = std::nullopt,
                  std::optional<TerminalSize> size = std::nullopt, std::chrono::milliseconds timeout = kHangGuard);
  // Kills a child still running and waits for it.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads until needle appears after what earlier calls consumed; false when
  // the child closed the terminal or was killed first.
  bool Expect(const std::string& needle);
  // Types text, as a person would: the terminal echoes it unless the
  // program turned echo off. False when it could not be written whole.
  bool Send(const std::string& text);
  // Reads until the child closed the terminal, waits for it and returns its
  // exit code. The terminal stays open, so its settings can still be read.
  int Finish();

  int terminal_fd() const { return fd_; }
  pid_t pid() const { return pid_; }
  const std::string& text() const { return text_; }
  // The standard output file read back; empty without one.
  std::string out() const;

 private:
  // Reads what is there within the time left; false at the terminal's end.
  bool ReadMore(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int fd_ = -1;
  int exit_code_ = -1;
  std::chrono::milliseconds timeout_;
  std::optional<std::filesystem::path> stdout_file_;
  std::string text_;
  size_t consumed_ = 0;
};

// Runs program with args in exactly env on a new pseudo-terminal until it
// ends, as TerminalSession does with nothing typed.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Env& env,
                          const std::optional<std::filesystem::path>& stdout_file = std::nullopt,
                          std::chrono::milliseconds timeout = kHangGuard);

// One turn of a dialogue: wait for expect, then type answer (nothing when
// empty).
struct DialogueStep {
  std::string expect;
  std::string answer;
};

// Runs program on a new pseudo-terminal and answers each prompt in turn; a
// prompt that does not come within timeout is named in unmet, nothing more is
// typed and the program is left to end (or be killed after timeout).
TerminalRun RunDialogue(const std::string& program, const std::vector<std::string>& args, const Env& env,
                        const std::vector<DialogueStep>& steps,
                        const std::optional<std::filesystem::path>& stdout_file = std::nullopt,
                        std::chrono::milliseconds timeout = kHangGuard);

}  // namespace qelvo::testkit
