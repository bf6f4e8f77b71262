#include "pkg/cli/flag.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>
#include <type_traits>

#include "pkg/base/strings.h"
#include "pkg/cli/messages.h"
#include "pkg/json/json.h"

namespace qelvo::cli {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

Error ConversionError(std::string_view func, std::string_view text, std::string_view why) {
  std::string m(func);
  m += ": parsing ";
  m += Quote(text);
  m += ": ";
  m += why;
  return Error(std::move(m));
}

// "_" may only stand between two digits, or between a base prefix and a digit.
bool UnderscoresOk(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  size_t i = 0;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i]) || (hex && IsHexDigit(s[i]))) {
      saw = '0';
    } else if (s[i] == '_') {
      if (saw != '0') return false;
      saw = '_';
    } else {
      if (saw == '_') return false;
      saw = '!';
    }
  }
  return saw != '_';
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Checks the float grammar (decimal, or hexadecimal with a binary exponent)
// and returns the text without underscores, ready for from_chars.
bool CleanFloat(std::string_view s, std::string* out, bool* hex) {
  size_t i = 0;
  *hex = s.size() >= 2 && s[0] == '0' && Lower(s[1]) == 'x';
  if (*hex) i = 2;
  auto digit = [&](char c) { return *hex ? IsHexDigit(c) : IsDigit(c); };
  bool mantissa_digits = false, dot = false, underscores = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') {
      underscores = true;
    } else if (c == '.' && !dot) {
      dot = true;
      out->push_back(c);
    } else if (digit(c)) {
      mantissa_digits = true;
      out->push_back(c);
    } else {
      break;
    }
  }
  if (!mantissa_digits) return false;
  if (i < s.size()) {
    if (Lower(s[i]) != (*hex ? 'p' : 'e')) return false;
    out->push_back(*hex ? 'p' : 'e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out->push_back(s[i++]);
    bool exp_digits = false;
    for (; i < s.size(); ++i) {
      if (s[i] == '_') {
        underscores = true;
      } else if (IsDigit(s[i])) {
        exp_digits = true;
        out->push_back(s[i]);
      } else {
        return false;
      }
    }
    if (!exp_digits) return false;
  } else if (*hex) {
    return false;  // a hexadecimal mantissa needs its "p" exponent
  }
  return !underscores || UnderscoresOk(s);
}

// Infinities may carry a sign, NaN may not.
std::optional<double> SpecialFloat(std::string_view body, bool negative, bool signed_text) {
  if (EqualFold(body, "inf") || EqualFold(body, "infinity")) {
    double inf = std::numeric_limits<double>::infinity();
    return negative ? -inf : inf;
  }
  if (!signed_text && EqualFold(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

// from_chars cannot tell overflow from underflow; strtod (on the cleaned,
// locale-free text) can: an overflow gives infinity, an underflow a tiny or
// zero value, which is not an error.
Result<double> OutOfRange(std::string_view original, const std::string& clean, bool hex,
                          bool negative) {
  std::string c_text = hex ? "0x" + clean : clean;
  double v = std::strtod(c_text.c_str(), nullptr);
  if (std::isinf(v)) {
    return ConversionError(msg::kParseFloat, original, msg::kOutOfRange);
  }
  return negative ? -v : v;
}

// A double flag takes plain decimal or exponent form only: an optional
// sign, digits with at most one point, an optional exponent. Underscores,
// hexadecimal mantissas, Inf and NaN are left to ParseFloat's callers that
// want them; a number meant for an API is never written so.
bool PlainDecimal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool dot = false;
  for (; i < s.size() && (IsDigit(s[i]) || (s[i] == '.' && !dot)); ++i) {
    if (s[i] == '.') {
      dot = true;
    } else {
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (Lower(s[i]) != 'e') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t exponent_digits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) ++exponent_digits;
  return exponent_digits > 0 && i == s.size();
}

Result<double> ParseFlagFloat(std::string_view text) {
  if (!PlainDecimal(text)) return ConversionError(msg::kParseFloat, text, msg::kInvalidSyntax);
  return ParseFloat(text);
}

}  // namespace

Result<int64_t> ParseInt(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return ConversionError(msg::kParseInt, text, msg::kInvalidSyntax);
  unsigned base = 10;
  if (s[0] == '0') {
    char p = s.size() >= 3 ? Lower(s[1]) : 0;
    base = p == 'b' ? 2 : p == 'o' ? 8 : p == 'x' ? 16 : 8;
    s.remove_prefix(base == 8 && p != 'o' ? 1 : 2);
  }
  const uint64_t limit = uint64_t{1} << 63;  // |INT64_MIN|
  uint64_t n = 0;
  bool underscores = false, overflow = false;
  for (char c : s) {
    unsigned d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (IsDigit(c)) {
      d = static_cast<unsigned>(c - '0');
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      d = static_cast<unsigned>(Lower(c) - 'a' + 10);
    } else {
      return ConversionError(msg::kParseInt, text, msg::kInvalidSyntax);
    }
    if (d >= base) return ConversionError(msg::kParseInt, text, msg::kInvalidSyntax);
    if (n > (limit - d) / base) {
      overflow = true;
      break;
    }
    n = n * base + d;
  }
  if (!overflow && underscores && !UnderscoresOk(text)) {
    return ConversionError(msg::kParseInt, text, msg::kInvalidSyntax);
  }
  if (overflow || (!negative && n == limit)) {
    return ConversionError(msg::kParseInt, text, msg::kOutOfRange);
  }
  return negative ? static_cast<int64_t>(~n + 1) : static_cast<int64_t>(n);
}

Result<bool> ParseBool(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == f) return false;
  }
  return ConversionError(msg::kParseBool, text, msg::kInvalidSyntax);
}

Result<double> ParseFloat(std::string_view text) {
  std::string_view s = text;
  bool negative = false, signed_text = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    signed_text = true;
    s.remove_prefix(1);
  }
  if (auto special = SpecialFloat(s, negative, signed_text)) return *special;
  std::string clean;
  bool hex = false;
  if (!CleanFloat(s, &clean, &hex)) {
    return ConversionError(msg::kParseFloat, text, msg::kInvalidSyntax);
  }
  double v = 0;
  auto format = hex ? std::chars_format::hex : std::chars_format::general;
  auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v, format);
  if (ec == std::errc::result_out_of_range) return OutOfRange(text, clean, hex, negative);
  if (ec != std::errc() || end != clean.data() + clean.size()) {
    return ConversionError(msg::kParseFloat, text, msg::kInvalidSyntax);
  }
  return negative ? -v : v;
}

std::string FormatFloat(double v) { return json::FormatDoubleDefault(v); }

// --- Flag ---

Flag::Flag(std::string name, char shorthand, FlagKind kind, std::string usage, Value def,
           void* target)
    : name_(std::move(name)),
      usage_(std::move(usage)),
      shorthand_(shorthand),
      kind_(kind),
      def_(def),
      own_(std::move(def)),
      target_(target) {}

template <class T>
T& Flag::Slot() {
  return target_ != nullptr ? *static_cast<T*>(target_) : std::get<T>(own_);
}

template <class T>
const T& Flag::Slot() const {
  return target_ != nullptr ? *static_cast<const T*>(target_) : std::get<T>(own_);
}

std::string_view Flag::TypeName() const {
  switch (kind_) {
    case FlagKind::kString: return "string";
    case FlagKind::kInt: return "int";
    case FlagKind::kInt64: return "int64";
    case FlagKind::kFloat64: return "float64";
    case FlagKind::kBool: return "bool";
  }
  return "";
}

const std::string& Flag::StringValue() const {
  static const std::string kEmpty;
  return kind_ == FlagKind::kString ? Slot<std::string>() : kEmpty;
}

int64_t Flag::IntValue() const {
  bool integer = kind_ == FlagKind::kInt || kind_ == FlagKind::kInt64;
  return integer ? Slot<int64_t>() : 0;
}

double Flag::Float64Value() const { return kind_ == FlagKind::kFloat64 ? Slot<double>() : 0; }

bool Flag::BoolValue() const { return kind_ == FlagKind::kBool && Slot<bool>(); }

namespace {

std::string ValueText(FlagKind kind, const Flag::Value& v) {
  switch (kind) {
    case FlagKind::kString: return std::get<std::string>(v);
    case FlagKind::kInt:
    case FlagKind::kInt64: return std::to_string(std::get<int64_t>(v));
    case FlagKind::kFloat64: return FormatFloat(std::get<double>(v));
    case FlagKind::kBool: return std::get<bool>(v) ? "true" : "false";
  }
  return "";
}

}  // namespace

std::string Flag::ValueString() const {
  switch (kind_) {
    case FlagKind::kString: return ValueText(kind_, Value(StringValue()));
    case FlagKind::kInt:
    case FlagKind::kInt64: return ValueText(kind_, Value(IntValue()));
    case FlagKind::kFloat64: return ValueText(kind_, Value(Float64Value()));
    case FlagKind::kBool: return ValueText(kind_, Value(BoolValue()));
  }
  return "";
}

std::string Flag::DefValue() const { return ValueText(kind_, def_); }

bool Flag::DefaultIsZero() const {
  switch (kind_) {
    case FlagKind::kString: return std::get<std::string>(def_).empty();
    case FlagKind::kInt:
    case FlagKind::kInt64: return std::get<int64_t>(def_) == 0;
    case FlagKind::kFloat64: return DefValue() == "0";
    case FlagKind::kBool: return !std::get<bool>(def_);
  }
  return true;
}

Status Flag::Set(std::string_view text) {
  switch (kind_) {
    case FlagKind::kString:
      Slot<std::string>().assign(text);
      break;
    case FlagKind::kInt:
    case FlagKind::kInt64: {
      auto v = ParseInt(text);
      if (!v.ok()) return v.error();
      Slot<int64_t>() = *v;
      break;
    }
    case FlagKind::kFloat64: {
      auto v = ParseFlagFloat(text);
      if (!v.ok()) return v.error();
      Slot<double>() = *v;
      break;
    }
    case FlagKind::kBool: {
      auto v = ParseBool(text);
      if (!v.ok()) return v.error();
      Slot<bool>() = *v;
      break;
    }
  }
  changed_ = true;
  return Status::Ok();
}

void Flag::SetBareValue(std::string value) {
  bare_ = std::move(value);
  has_bare_ = true;
}

void Flag::Reset() {
  changed_ = false;
  std::visit([this](const auto& def) { Slot<std::decay_t<decltype(def)>>() = def; }, def_);
}

// --- FlagSet ---

Flag* FlagSet::Add(std::string name, char shorthand, FlagKind kind, std::string usage,
                   Flag::Value def, void* target) {
  if (Lookup(name) != nullptr) return nullptr;
  if (shorthand != 0 && ShorthandLookup(shorthand) != nullptr) return nullptr;
  flags_.push_back(std::make_unique<Flag>(std::move(name), shorthand, kind, std::move(usage),
                                          std::move(def), target));
  Flag* flag = flags_.back().get();
  if (target != nullptr) flag->Reset();  // the bound variable starts at the default
  return flag;
}

Flag* FlagSet::String(std::string name, char shorthand, std::string def, std::string usage,
                      std::string* target) {
  return Add(std::move(name), shorthand, FlagKind::kString, std::move(usage), std::move(def),
             target);
}

Flag* FlagSet::Int(std::string name, char shorthand, int64_t def, std::string usage,
                   int64_t* target) {
  return Add(std::move(name), shorthand, FlagKind::kInt, std::move(usage), def, target);
}

Flag* FlagSet::Int64(std::string name, char shorthand, int64_t def, std::string usage,
                     int64_t* target) {
  return Add(std::move(name), shorthand, FlagKind::kInt64, std::move(usage), def, target);
}

Flag* FlagSet::Float64(std::string name, char shorthand, double def, std::string usage,
                       double* target) {
  return Add(std::move(name), shorthand, FlagKind::kFloat64, std::move(usage), def, target);
}

Flag* FlagSet::Bool(std::string name, char shorthand, bool def, std::string usage,
                    bool* target) {
  return Add(std::move(name), shorthand, FlagKind::kBool, std::move(usage), def, target);
}

Flag* FlagSet::Lookup(std::string_view name) const {
  for (const auto& f : flags_) {
    if (f->Name() == name) return f.get();
  }
  return nullptr;
}

Flag* FlagSet::ShorthandLookup(char shorthand) const {
  if (shorthand == 0) return nullptr;
  for (const auto& f : flags_) {
    if (f->Shorthand() == shorthand) return f.get();
  }
  return nullptr;
}

}  // namespace qelvo::cli
