#include "pkg/printer/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "pkg/base/terminal.h"

namespace qelvo::printer {
namespace {

constexpr std::string_view kEraseLine = "\r\033[K";
constexpr std::string_view kEllipsis = "…";

// The length of the UTF-8 sequence that starts with lead; 1 for a byte that
// starts none, so that every byte is counted once.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

uint32_t CodePoint(std::string_view seq) {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(seq[i])); };
  switch (seq.size()) {
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    default: return byte(0);
  }
}

// Columns a terminal gives a code point: two for the East Asian wide and
// full-width blocks, one for the rest.
size_t Columns(uint32_t c) {
  bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
              (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
              (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// Line breaks and tabs too: on a status row they would break the row.
std::string EscapeAll(std::string_view text) {
  std::string out;
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\t') continue;
    out += EscapeControls(text.substr(from, i - from));
    out += text[i] == '\n' ? "\\n" : "\\t";
    from = i + 1;
  }
  out += EscapeControls(text.substr(from));
  return out;
}

}  // namespace

std::string OneRow(std::string_view text, size_t columns) {
  std::string escaped = EscapeAll(text);
  std::string_view rest = escaped;
  size_t used = 0;
  size_t keep = 0;  // bytes that fit with room for the ellipsis
  for (size_t i = 0; i < rest.size();) {
    size_t n = std::min(SequenceLength(static_cast<unsigned char>(rest[i])), rest.size() - i);
    size_t width = Columns(CodePoint(rest.substr(i, n)));
    if (used + width + 1 <= columns) keep = i + n;
    used += width;
    if (used > columns) return std::string(rest.substr(0, keep)) + std::string(kEllipsis);
    i += n;
  }
  return escaped;
}

bool StatusLine::WantedFor(const std::ostream& err) { return &err == &std::cerr && IsTerminal(err); }

size_t StatusLine::TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

void StatusLine::Show(std::string_view text) {
  if (!enabled_) return;
  // Right after Clear the cursor already starts an empty row.
  if (!cleared_) out_ << kEraseLine;
  out_ << OneRow(text, columns_ > 1 ? columns_ - 1 : 1) << std::flush;
  shown_ = true;
  cleared_ = false;
}

void StatusLine::Clear() {
  if (!shown_) return;
  out_ << kEraseLine << std::flush;
  shown_ = false;
  cleared_ = true;
}

}  // namespace qelvo::printer
