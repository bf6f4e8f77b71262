// The closed set of parameter type names the catalogue uses, and how each
// is taken from the command line.
#pragma once

#include <string_view>

namespace qelvo::commands {

enum class ParamKind { kString, kInteger, kLong, kFloat, kBoolean, kComplex, kUnknown };

// Type names are compared as whole texts, case and blanks included.
inline ParamKind KindOf(std::string_view type) {
  if (type == "String") return ParamKind::kString;
  if (type == "Integer") return ParamKind::kInteger;
  if (type == "Long") return ParamKind::kLong;
  if (type == "Float" || type == "Double") return ParamKind::kFloat;
  if (type == "Boolean") return ParamKind::kBoolean;
  if (type == "Object" || type == "Map of String" || type == "Array of Objects" ||
      type == "Array of Strings" || type == "Array of Integers") {
    return ParamKind::kComplex;
  }
  return ParamKind::kUnknown;
}

}  // namespace qelvo::commands
