// The interactive configure command: six questions on the console, the
// answers written to ~/.qelvo-cli.yaml.
//
// Wiring: a command with Use/Short/Long from cmd/configure/messages.h
// (msg::kConfigureUse, kConfigureShort, kConfigureLong), no flags of its own,
// positional words ignored, whose run function is
//   return RunConfigure(std::cin, command_out, command_err, STDIN_FILENO);
// It runs after the pre-run, so the settings are already initialised.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/config/config.h"

namespace qelvo::cmd {

// Asks the questions. Questions go to out, answers come from in, "[ERROR] "
// lines go to err; in_fd is in's descriptor, used to tell a console and to
// switch its echo off for the secret.
//
// An answer is the first word of its line; the rest of the line is dropped.
// Pressing Enter keeps the current value.
class Prompter {
 public:
  Prompter(std::istream& in, std::ostream& out, std::ostream& err, int in_fd);

  std::string prompt(std::string_view label, std::string_view current);
  // One of allowed (as spelled there, matched without regard to case), or ""
  // when there is neither an answer nor a current value. Asks again after an
  // answer that is not allowed; fails when the input ends first.
  Result<std::string> promptWithValidation(std::string_view label, std::string_view current,
                                           const std::vector<std::string_view>& allowed);
  // On a console the whole line is read without echo.
  std::string promptSecret(std::string_view label, std::string_view current);
  // "true" or "false"; asks again otherwise, fails when the input ends first.
  Result<std::string> promptBool(std::string_view label, bool current);

 private:
  void showPrompt(std::string_view label, std::string_view shown);
  std::string readLine();
  Error inputEnded(std::string_view label) const;

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  int in_fd_;
  bool ended_ = false;  // a read found no more input
};

// Counted in characters (UTF-8 code points): n <= 8 gives n "*"; longer,
// the first 4 characters, n - 8 "*", the last 4.
std::string maskSecret(std::string_view secret);

// The configure run function. Nothing is written unless all six answers
// are in; the file is replaced atomically and ends with permission bits 0600.
// When the answers cannot be written the command fails ("写入配置文件失败:
// ...") and an existing file stays as it was; only a file that did not exist
// gets the settings template. With --config, a first line names the file
// that will be written; after writing, a warning names a settings file that
// later runs read first. With a profile other than "default" in effect, the
// answers go into that profile of the file that is read, the rest of which
// stays as it was.
Status RunConfigure(std::istream& in, std::ostream& out, std::ostream& err, int in_fd,
                    config::Settings& settings = config::Process());

}  // namespace qelvo::cmd
