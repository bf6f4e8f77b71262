/*
 * Makes ids and times for new items by copying the shape of an example value. FreshId keeps the
 * example's prefix up to its last dash and fills the rest with random lower-case letters and
 * digits. TimeLike formats a time with a strftime layout read off the example's digit runs,
 * falling back to a fixed layout when the example does not fit.
 */
#include "sandbox/emulator/item_values.h"

#include <cctype>
#include <ctime>
#include <vector>

namespace qelvo::sandbox {
namespace {

constexpr std::string_view kIdAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kDefaultIdLength = 10;
constexpr const char* kDefaultTimeLayout = "%Y-%m-%d %H:%M:%S";

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The strftime layout of example, or "" when its digit runs are not the six
// fields of a date and time.
std::string LayoutOf(std::string_view example) {
  static constexpr std::string_view kFields[] = {"%Y", "%m", "%d", "%H", "%M", "%S"};
  static constexpr size_t kWidths[] = {4, 2, 2, 2, 2, 2};
  std::string layout;
  size_t field = 0;
  for (size_t i = 0; i < example.size();) {
    if (!IsDigit(example[i])) {
      // A literal % is doubled so that strftime prints it instead of reading it as a directive.
      layout += example[i] == '%' ? std::string("%%") : std::string(1, example[i]);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < example.size() && IsDigit(example[end])) ++end;
    // A seventh run, or a run of the wrong width, drops the whole layout: "18.05.2024" fails at
    // once because its first run has two digits, not four.
    if (field == std::size(kFields) || end - i != kWidths[field]) return "";
    layout += kFields[field++];
    i = end;
  }
  return field == std::size(kFields) ? layout : "";
}

}  // namespace

std::string FreshId(std::string_view example, std::mt19937_64& random) {
  size_t dash = example.rfind('-');
  std::string id(dash == std::string_view::npos ? "" : example.substr(0, dash + 1));
  // The random part is as long as the example after its prefix. "vpc-" leaves zero characters, so
  // ten are used.
  size_t length = example.size() - id.size();
  if (length == 0) length = kDefaultIdLength;
  std::uniform_int_distribution<size_t> pick(0, kIdAlphabet.size() - 1);
  for (size_t i = 0; i < length; ++i) id += kIdAlphabet[pick(random)];
  return id;
}

std::string TimeLike(std::string_view example, std::chrono::system_clock::time_point when) {
  std::string layout = LayoutOf(example);
  if (layout.empty()) layout = kDefaultTimeLayout;
  std::time_t secs = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // strftime returns 0 when the output does not fit, which would give an empty string, so the
  // buffer allows four bytes per layout character plus slack.
  std::vector<char> buf(layout.size() * 4 + 32);
  size_t n = std::strftime(buf.data(), buf.size(), layout.c_str(), &tm);
  return std::string(buf.data(), n);
}

}  // namespace qelvo::sandbox
