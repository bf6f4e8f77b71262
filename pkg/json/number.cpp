// Number notations. std::to_chars in scientific notation without a precision
// gives the shortest digits that read back to the same double; every form is
// built from those digits. (Its fixed notation is no use here: for large
// values it prints the exact binary value, 1e23 as 99999999999999991611392.)
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "pkg/json/json.h"

namespace qelvo::json {
namespace {

// d.ddde+XX with the fewest digits that read back to d.
std::string ShortestScientific(double d) {
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  return std::string(buf, result.ptr);
}

std::string NonFinite(double d) {
  if (std::isnan(d)) return "NaN";
  return d > 0 ? "+Inf" : "-Inf";
}

// Power of ten of the first significant digit.
int DecimalExponent(const std::string& scientific) {
  return std::atoi(scientific.c_str() + scientific.find('e') + 1);
}

// The shortest digits of a scientific form written out without exponent.
std::string PlainFromScientific(const std::string& scientific) {
  size_t e = scientific.find('e');
  bool negative = scientific[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  int exponent = DecimalExponent(scientific);
  std::string out = negative ? "-" : "";
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  auto integer_digits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= integer_digits) {
    out += digits;
    out.append(integer_digits - digits.size(), '0');
    return out;
  }
  out.append(digits, 0, integer_digits);
  out += '.';
  out.append(digits, integer_digits);
  return out;
}

// 1e-07 -> 1e-7, 1e+21 unchanged: JSON readers expect no padded exponent.
std::string TrimExponentZeros(std::string scientific) {
  size_t digits = scientific.find('e') + 2;
  size_t first_nonzero = scientific.find_first_not_of('0', digits);
  if (first_nonzero == std::string::npos) first_nonzero = scientific.size() - 1;
  scientific.erase(digits, first_nonzero - digits);
  return scientific;
}

// The shortest round-trip digits of a finite d and its decimal exponent,
// without allocating: the hot path of printing many numbers.
struct Shortest {
  bool negative;
  char digits[24];
  size_t count;
  int exponent;
};

Shortest ShortestDigits(double d) {
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(result.ptr - buf));
  Shortest s{};
  s.negative = text[0] == '-';
  size_t e = text.find('e');
  for (size_t i = s.negative ? 1 : 0; i < e; ++i) {
    if (text[i] != '.') s.digits[s.count++] = text[i];
  }
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), s.exponent);
  return s;
}

// PlainFromScientific's text, appended.
void AppendPlain(const Shortest& s, std::string* out) {
  if (s.negative) *out += '-';
  std::string_view digits(s.digits, s.count);
  if (s.exponent < 0) {
    *out += "0.";
    out->append(static_cast<size_t>(-s.exponent - 1), '0');
    out->append(digits);
    return;
  }
  auto integer_digits = static_cast<size_t>(s.exponent) + 1;
  if (digits.size() <= integer_digits) {
    out->append(digits);
    out->append(integer_digits - digits.size(), '0');
    return;
  }
  out->append(digits.substr(0, integer_digits));
  *out += '.';
  out->append(digits.substr(integer_digits));
}

// d.ddde+XX (two exponent digits at least) or, for JSON, without padding.
void AppendScientific(const Shortest& s, bool pad_exponent, std::string* out) {
  if (s.negative) *out += '-';
  *out += s.digits[0];
  if (s.count > 1) {
    *out += '.';
    out->append(s.digits + 1, s.count - 1);
  }
  *out += 'e';
  *out += s.exponent < 0 ? '-' : '+';
  int magnitude = s.exponent < 0 ? -s.exponent : s.exponent;
  if (pad_exponent && magnitude < 10) *out += '0';
  char buf[8];
  auto result = std::to_chars(buf, buf + sizeof buf, magnitude);
  out->append(buf, result.ptr);
}

// Whole numbers well inside double's exact range are most numbers of an
// answer (counts, sizes); their shortest digits are the integer's own, so
// they skip the search for them. -0 keeps its sign on the general path.
char* PutWhole(double d, double limit, char* to) {
  if (!(std::fabs(d) < limit) || d != std::trunc(d) || (d == 0 && std::signbit(d))) return nullptr;
  return std::to_chars(to, to + kWholeJSONRoom, static_cast<int64_t>(d)).ptr;
}

bool AppendWhole(double d, double limit, std::string* out) {
  char buf[kWholeJSONRoom];
  char* end = PutWhole(d, limit, buf);
  if (end == nullptr) return false;
  out->append(buf, end);
  return true;
}

constexpr double kWholeJSONLimit = 1e15;

}  // namespace

char* PutWholeJSON(double d, char* to) { return PutWhole(d, kWholeJSONLimit, to); }

void AppendDoubleJSON(double d, std::string* out) {
  if (AppendWhole(d, kWholeJSONLimit, out)) return;
  if (!std::isfinite(d)) {
    *out += NonFinite(d);
    return;
  }
  Shortest s = ShortestDigits(d);
  double magnitude = std::fabs(d);
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    AppendScientific(s, false, out);
  } else {
    AppendPlain(s, out);
  }
}

void AppendDoubleDefault(double d, std::string* out) {
  // From 1e6 on the default form has an exponent.
  if (AppendWhole(d, 1e6, out)) return;
  if (!std::isfinite(d)) {
    *out += NonFinite(d);
    return;
  }
  Shortest s = ShortestDigits(d);
  if (s.exponent < -4 || s.exponent >= 6) {
    AppendScientific(s, true, out);
  } else {
    AppendPlain(s, out);
  }
}

std::string FormatDoubleDefault(double d) {
  if (!std::isfinite(d)) return NonFinite(d);
  std::string scientific = ShortestScientific(d);
  int exponent = DecimalExponent(scientific);
  if (exponent < -4 || exponent >= 6) return scientific;
  return PlainFromScientific(scientific);
}

std::string FormatDoublePlain(double d) {
  if (!std::isfinite(d)) return NonFinite(d);
  return PlainFromScientific(ShortestScientific(d));
}

std::string FormatDoubleJSON(double d) {
  if (!std::isfinite(d)) return NonFinite(d);
  std::string scientific = ShortestScientific(d);
  double magnitude = std::fabs(d);
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) return TrimExponentZeros(scientific);
  return PlainFromScientific(scientific);
}

}  // namespace qelvo::json
