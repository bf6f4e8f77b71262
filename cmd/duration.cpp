#include "cmd/duration.h"

#include <cmath>
#include <limits>

#include "cmd/workflow_messages.h"
#include "pkg/base/strings.h"

namespace qelvo::cmd {
namespace {

struct Unit {
  std::string_view name;
  double nanoseconds;
};

constexpr Unit kUnits[] = {
    {"ns", 1}, {"us", 1e3}, {"µs", 1e3}, {"μs", 1e3}, {"ms", 1e6}, {"s", 1e9}, {"m", 60e9}, {"h", 3600e9},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Error Invalid(std::string_view text) { return Error(Fill(msg::kInvalidDuration, {Quote(text)})); }

// The number at the front of rest ("12", "1.5", ".5", "3."), consumed.
bool TakeNumber(std::string_view& rest, double* value) {
  size_t i = 0;
  size_t digits = 0;
  while (i < rest.size() && IsDigit(rest[i])) ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && IsDigit(rest[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  *value = std::stod(std::string(rest.substr(0, i)));
  rest.remove_prefix(i);
  return true;
}

}  // namespace

Result<Nanoseconds> ParseDuration(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest == "0") return Nanoseconds(0);
  if (rest.empty()) return Invalid(text);
  double total = 0;
  while (!rest.empty()) {
    double number = 0;
    if (!TakeNumber(rest, &number)) return Invalid(text);
    size_t end = 0;
    while (end < rest.size() && rest[end] != '.' && !IsDigit(rest[end])) ++end;
    std::string_view unit = rest.substr(0, end);
    rest.remove_prefix(end);
    if (unit.empty()) return Error(Fill(msg::kMissingDurationUnit, {Quote(text)}));
    const Unit* found = nullptr;
    for (const Unit& u : kUnits) {
      if (u.name == unit) found = &u;
    }
    if (found == nullptr) return Error(Fill(msg::kUnknownDurationUnit, {Quote(unit), Quote(text)}));
    total += number * found->nanoseconds;
  }
  if (total > static_cast<double>(std::numeric_limits<int64_t>::max())) return Invalid(text);
  auto ns = static_cast<int64_t>(std::llround(total));
  return Nanoseconds(negative ? -ns : ns);
}

std::string FormatSeconds(Nanoseconds d) {
  int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  std::string sign = seconds < 0 ? "-" : "";
  seconds = std::abs(seconds);
  int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return sign + std::to_string(h) + "h" + std::to_string(m) + "m" + std::to_string(s) + "s";
  if (m > 0) return sign + std::to_string(m) + "m" + std::to_string(s) + "s";
  return sign + std::to_string(s) + "s";
}

}  // namespace qelvo::cmd
