// A one-line status on the error stream that rewrites itself in place
// (progress of the pages, state of a wait), for a user watching a terminal.
// Where the error stream is not a terminal (a pipe, a file, a test), it
// writes nothing at all, so logs and scripts never see it.
#pragma once

#include <iosfwd>
#include <string_view>

namespace qelvo::cmd {

class StatusLine {
 public:
  // A line on out when enabled, else a silent one.
  StatusLine(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;
  ~StatusLine() { Clear(); }

  // The line on the command's error stream, enabled only when that stream is
  // the process's standard error and that is a terminal.
  static bool WantedFor(const std::ostream& err);

  void Show(std::string_view text);
  // Erases the line, leaving the cursor at the start of an empty line.
  void Clear();

 private:
  std::ostream& out_;
  bool enabled_;
  bool shown_ = false;
};

}  // namespace qelvo::cmd
