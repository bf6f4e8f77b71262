// A one-line status on the error stream that rewrites itself in place
// (progress of the pages, state of a wait), for a user watching a terminal.
// Where the error stream is not a terminal (a pipe, a file, a test), it
// writes nothing at all, so logs and scripts never see it.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace qelvo::printer {

class StatusLine {
 public:
  // A line on out when enabled, else a silent one; columns is the width of
  // the terminal's row.
  StatusLine(std::ostream& out, bool enabled, size_t columns = kDefaultColumns)
      : out_(out), enabled_(enabled), columns_(columns) {}
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;
  ~StatusLine() { Clear(); }

  static constexpr size_t kDefaultColumns = 80;

  // The line on the command's error stream, enabled only when that stream is
  // the process's standard error and that is a terminal.
  static bool WantedFor(const std::ostream& err);
  // The columns of the terminal on standard error, kDefaultColumns when it
  // does not say.
  static size_t TerminalColumns();

  // Shows text with its control characters (line breaks and tabs too)
  // escaped, cut to one row less one column, so that the terminal never
  // wraps it onto a second row that the erasing would leave behind.
  void Show(std::string_view text);
  // Erases the line, leaving the cursor at the start of an empty line. Done
  // before anything else is written to the same stream.
  void Clear();

 private:
  std::ostream& out_;
  bool enabled_;
  size_t columns_;
  bool shown_ = false;
  bool cleared_ = false;  // nothing written since the last erase
};

// text on one row of at most columns terminal columns (wide characters count
// two): control characters escaped, and, when it is longer, cut with "…".
std::string OneRow(std::string_view text, size_t columns);

}  // namespace qelvo::printer
