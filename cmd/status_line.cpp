/*
 * Each write returns to column zero and erases the terminal line first; Show records that it
 * wrote, so Clear erases only a line actually shown.
 */
#include "cmd/status_line.h"

#include <unistd.h>

#include <iostream>

namespace qelvo::cmd {
namespace {

constexpr std::string_view kEraseLine = "\r\033[K";

}  // namespace

bool StatusLine::WantedFor(const std::ostream& err) {
  return &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
}

void StatusLine::Show(std::string_view text) {
  if (!enabled_) return;
  out_ << kEraseLine << text << std::flush;
  shown_ = true;
}

void StatusLine::Clear() {
  if (!shown_) return;
  out_ << kEraseLine << std::flush;
  shown_ = false;
}

}  // namespace qelvo::cmd
