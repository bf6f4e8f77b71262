// Why a file is not read; these texts follow "read <path>: ".
#pragma once

#include <cstddef>
#include <string>

namespace qelvo::fs::msg {

inline constexpr char kNotRegularFile[] = "not a regular file";
inline std::string FileTooLarge(size_t max_bytes) {
  return "larger than " + std::to_string(max_bytes >> 20) + " MiB";
}

}  // namespace qelvo::fs::msg
