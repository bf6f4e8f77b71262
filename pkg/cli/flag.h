// A flag of a command and the set that owns it.
//
// Flags are made in bulk at every start (thousands of them), so a Flag is a
// plain record: no virtual value type, no callback, no help text formatted
// until a help page asks for it. Its value lives in the flag itself, or in a
// caller's variable bound at definition.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pkg/base/error.h"

namespace qelvo::cli {

enum class FlagKind : uint8_t {
  kString,
  kInt,      // native integer; 64 bits on every platform the program targets
  kInt64,
  kFloat64,
  kBool,     // the bare form "--name" means true
};

class Flag {
 public:
  using Value = std::variant<std::string, int64_t, double, bool>;

  Flag(std::string name, char shorthand, FlagKind kind, std::string usage, Value def,
       void* target);
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;

  const std::string& Name() const { return name_; }
  char Shorthand() const { return shorthand_; }  // 0: none
  FlagKind Kind() const { return kind_; }
  const std::string& Usage() const { return usage_; }

  // Whether the flag was given on the command line (also with its default).
  bool Changed() const { return changed_; }

  bool Hidden() const { return hidden_; }
  void SetHidden(bool hidden) { hidden_ = hidden; }

  // Lets "--name" stand alone, meaning value; a value of its own then comes
  // only as "--name=value", never from the next word. Booleans stand alone
  // with "true" from the start.
  void SetBareValue(std::string value);
  bool StandsAlone() const { return kind_ == FlagKind::kBool || has_bare_; }
  // What "--name" alone sets; meaningful only when StandsAlone().
  std::string_view BareValue() const {
    return kind_ == FlagKind::kBool ? std::string_view("true") : std::string_view(bare_);
  }

  // The type name of the value: "string", "int", "int64", "float64", "bool".
  std::string_view TypeName() const;

  // Current value. Reading a kind the flag does not have gives that kind's
  // zero value; Command::GetString and friends report the mismatch instead.
  const std::string& StringValue() const;
  int64_t IntValue() const;
  double Float64Value() const;
  bool BoolValue() const;

  // Text form of the current value and of the default: strings as they are,
  // integers in decimal, doubles in their shortest form ("1e+06"), booleans
  // "true"/"false".
  std::string ValueString() const;
  std::string DefValue() const;
  bool DefaultIsZero() const;

  // Parses text by the flag's kind, stores it and marks the flag changed.
  // The error is the bare conversion message, e.g.
  // `strconv.ParseInt: parsing "x": invalid syntax`.
  Status Set(std::string_view text);

  // Back to the default value, not changed.
  void Reset();

 private:
  template <class T>
  T& Slot();
  template <class T>
  const T& Slot() const;

  std::string name_;
  std::string usage_;
  char shorthand_;
  FlagKind kind_;
  bool changed_ = false;
  bool hidden_ = false;
  bool has_bare_ = false;
  std::string bare_;
  Value def_;
  Value own_;     // the value when no variable is bound
  void* target_;  // the bound variable, or nullptr
};

// The flags defined on one command, in definition order. A definition whose
// name, or shorthand, is already in the set is refused: nullptr, and a bound
// variable is left alone. A bound variable is set to the default at once.
class FlagSet {
 public:
  Flag* String(std::string name, char shorthand, std::string def, std::string usage,
               std::string* target = nullptr);
  Flag* Int(std::string name, char shorthand, int64_t def, std::string usage,
            int64_t* target = nullptr);
  Flag* Int64(std::string name, char shorthand, int64_t def, std::string usage,
              int64_t* target = nullptr);
  Flag* Float64(std::string name, char shorthand, double def, std::string usage,
                double* target = nullptr);
  Flag* Bool(std::string name, char shorthand, bool def, std::string usage,
             bool* target = nullptr);

  Flag* Lookup(std::string_view name) const;
  Flag* ShorthandLookup(char shorthand) const;

  size_t size() const { return flags_.size(); }
  Flag& at(size_t i) const { return *flags_[i]; }

 private:
  Flag* Add(std::string name, char shorthand, FlagKind kind, std::string usage,
            Flag::Value def, void* target);

  std::vector<std::unique_ptr<Flag>> flags_;
};

// Shortest text that reads back to v, in exponent form when the decimal
// exponent is below -4 or at least 6 ("1e+06", "1e-05", "123456", "2.5").
std::string FormatFloat(double v);

// The integer, boolean and double grammars of flag values: integers with an
// optional sign in decimal, 0x, 0o (or a leading 0) and 0b form, "_" between
// digits; booleans 1 t T TRUE true True / 0 f F FALSE false False. ParseFloat
// reads Go's float syntax ("_", hexadecimal, Inf, NaN); a double flag takes
// only its plain decimal and exponent forms ("2.5", "-1e6"), so "1_000.5"
// is refused.
Result<int64_t> ParseInt(std::string_view text);
Result<bool> ParseBool(std::string_view text);
Result<double> ParseFloat(std::string_view text);

}  // namespace qelvo::cli
