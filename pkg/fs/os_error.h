// Failed system calls as errors that read like
// "open /x/y: no such file or directory".
#pragma once

#include <string>
#include <string_view>

#include "pkg/base/error.h"

namespace qelvo::fs {

// op and path, then the platform's wording of err with its first letter
// lower-cased.
Error OSError(std::string_view op, const std::string& path, int err);

}  // namespace qelvo::fs
