// The values a parameter's description lists, for completing its flag:
// "取值范围：running（运行中）、stopped（已停止）" gives running and stopped,
// their glosses becoming the candidates' descriptions. Ranges ("取值范围为
// 1-65535") and references ("取值范围见…接口") list no values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelvo::commands {

struct EnumValue {
  std::string value;
  std::string gloss;  // the parenthesised text after the value, if any
};

// Empty unless the whole list after the marker reads as values.
std::vector<EnumValue> enumValues(std::string_view description);

}  // namespace qelvo::commands
