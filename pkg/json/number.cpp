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

// Integers below this magnitude are exact doubles, and their shortest
// round-trip digits are their own decimal digits.
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53

// d written as an integer when it is one below limit in magnitude; negative
// zero stays "-0" as in the other forms.
bool AppendSmallInteger(double d, double limit, std::string* out) {
  if (!(std::fabs(d) < limit) || std::trunc(d) != d) return false;
  if (std::signbit(d)) *out += '-';
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(std::fabs(d)));
  out->append(buf, result.ptr);
  return true;
}

}  // namespace

void AppendDoubleJSON(double d, std::string* out) {
  if (!AppendSmallInteger(d, kExactIntegers, out)) *out += FormatDoubleJSON(d);
}

void AppendDoubleDefault(double d, std::string* out) {
  // From 1e6 on, the default form has an exponent.
  if (!AppendSmallInteger(d, 1e6, out)) *out += FormatDoubleDefault(d);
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
