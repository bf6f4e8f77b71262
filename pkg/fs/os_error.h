// Failed system calls as errors that read like
// "open /x/y: no such file or directory".
#pragma once

#include <string>
#include <string_view>

#include "pkg/base/error.h"

namespace qelvo::fs {

// The system's error number behind an OSError, for a caller that words the
// failure in its own language.
struct OSErrorNumber : ErrorDetail {
  explicit OSErrorNumber(int number) : err(number) {}
  int err;
};

// op and path, then the platform's wording of err with its first letter
// lower-cased.
Error OSError(std::string_view op, const std::string& path, int err);

}  // namespace qelvo::fs
