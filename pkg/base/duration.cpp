/*
 * Parses duration text into Nanoseconds segment by segment. Each segment is a whole part read by
 * TakeWhole, an optional fraction read by TakeFraction, and a unit name looked up in kUnits.
 * Segments are summed as an unsigned magnitude, and the sign is applied only at the end. Each step
 * checks against kLimit, so oversized input becomes an invalid-duration error instead of wrapping.
 * FormatSeconds goes the other way for whole seconds, splitting the magnitude into hours, minutes
 * and seconds.
 */
#include "pkg/base/duration.h"

#include <cstdint>
#include <cstdlib>

#include "pkg/base/messages.h"
#include "pkg/base/strings.h"

namespace qelvo {
namespace {

struct Unit {
  std::string_view name;
  uint64_t nanoseconds;
};

// The three microsecond spellings share one factor; µs and μs are different code points.
constexpr Unit kUnits[] = {
    {"ns", 1},       {"us", 1000},           {"µs", 1000},           {"μs", 1000},
    {"ms", 1000000}, {"s", 1000000000ULL}, {"m", 60000000000ULL}, {"h", 3600000000000ULL},
};

// One past the largest magnitude: a negative total may reach it, a positive
// one may not.
constexpr uint64_t kLimit = uint64_t{1} << 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Error Invalid(std::string_view text) { return Error(Fill(msg::kInvalidDuration, {Quote(text)})); }

// The whole number at the front of rest, consumed; false when it passes
// kLimit, whatever digits follow.
bool TakeWhole(std::string_view& rest, uint64_t* value, bool* any) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < rest.size() && IsDigit(rest[i]); ++i) {
    // Failing before the multiply keeps v * 10 within 64 bits. Any v above kLimit / 10 would pass
    // kLimit after one more digit anyway.
    if (v > kLimit / 10) return false;
    v = v * 10 + static_cast<uint64_t>(rest[i] - '0');
    // v may equal kLimit exactly, a value that only a negative total can use.
    if (v > kLimit) return false;
  }
  rest.remove_prefix(i);
  *value = v;
  *any = i > 0;
  return true;
}

// The digits after a point, consumed, as numerator / scale; digits beyond
// what 64 bits hold add nothing a nanosecond could show.
void TakeFraction(std::string_view& rest, uint64_t* numerator, double* scale, bool* any) {
  uint64_t f = 0;
  double s = 1;
  bool overflow = false;
  size_t i = 0;
  for (; i < rest.size() && IsDigit(rest[i]); ++i) {
    // Once f would overflow, later digits are consumed but ignored. scale stops growing as well,
    // so numerator / scale keeps the value of the digits that were kept.
    if (overflow || f > (UINT64_MAX - 9) / 10) {
      overflow = true;
      continue;
    }
    f = f * 10 + static_cast<uint64_t>(rest[i] - '0');
    s *= 10;
  }
  rest.remove_prefix(i);
  *numerator = f;
  *scale = s;
  *any = i > 0;
}

const Unit* FindUnit(std::string_view name) {
  for (const Unit& u : kUnits) {
    if (u.name == name) return &u;
  }
  return nullptr;
}

}  // namespace

Result<Nanoseconds> ParseDuration(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  // A lone "0" is the only form accepted without a unit; "00" or "0.0" end with the missing-unit
  // error.
  if (rest == "0") return Nanoseconds(0);
  if (rest.empty()) return Invalid(text);
  uint64_t total = 0;
  while (!rest.empty()) {
    // Each segment must start with a digit or a point, which rejects "s" and a bare sign.
    if (rest[0] != '.' && !IsDigit(rest[0])) return Invalid(text);
    uint64_t whole = 0;
    bool has_whole = false;
    if (!TakeWhole(rest, &whole, &has_whole)) return Invalid(text);
    uint64_t fraction = 0;
    double scale = 1;
    bool has_fraction = false;
    if (!rest.empty() && rest[0] == '.') {
      rest.remove_prefix(1);
      TakeFraction(rest, &fraction, &scale, &has_fraction);
    }
    // A point with no digits on either side, as in ".s", is invalid.
    if (!has_whole && !has_fraction) return Invalid(text);
    size_t end = 0;
    while (end < rest.size() && rest[end] != '.' && !IsDigit(rest[end])) ++end;
    std::string_view unit_name = rest.substr(0, end);
    rest.remove_prefix(end);
    if (unit_name.empty()) return Error(Fill(msg::kMissingDurationUnit, {Quote(text)}));
    const Unit* unit = FindUnit(unit_name);
    if (unit == nullptr) return Error(Fill(msg::kUnknownDurationUnit, {Quote(unit_name), Quote(text)}));
    // Dividing before multiplying keeps whole * factor in range; for example, 2562048h is rejected
    // here.
    if (whole > kLimit / unit->nanoseconds) return Invalid(text);
    uint64_t part = whole * unit->nanoseconds;
    if (fraction > 0) {
      // For example, in 1.5s the fraction is 5 and the scale 10, so the segment adds 5 × (1e9 /
      // 10) = 5e8 ns.
      part += static_cast<uint64_t>(static_cast<double>(fraction) * (static_cast<double>(unit->nanoseconds) / scale));
      if (part > kLimit) return Invalid(text);
    }
    total += part;
    if (total > kLimit) return Invalid(text);
  }
  // A magnitude of exactly kLimit cannot be negated as a positive int64_t, so it maps straight to
  // INT64_MIN.
  if (negative) return Nanoseconds(total == kLimit ? INT64_MIN : -static_cast<int64_t>(total));
  if (total == kLimit) return Invalid(text);
  return Nanoseconds(static_cast<int64_t>(total));
}

std::string FormatSeconds(Nanoseconds d) {
  // duration_cast truncates toward zero, so 45.999 s prints as 45s.
  int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  std::string sign = seconds < 0 ? "-" : "";
  // Subtracting from 0 in unsigned arithmetic avoids negating INT64_MIN as a signed value. For
  // example, INT64_MIN ns gives 9223372036 s, which prints as 2562047h47m16s.
  uint64_t magnitude = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  uint64_t h = magnitude / 3600, m = magnitude / 60 % 60, s = magnitude % 60;
  if (h > 0) return sign + std::to_string(h) + "h" + std::to_string(m) + "m" + std::to_string(s) + "s";
  if (m > 0) return sign + std::to_string(m) + "m" + std::to_string(s) + "s";
  return sign + std::to_string(s) + "s";
}

}  // namespace qelvo
