// Paths taken apart lexically and directories made on demand.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "pkg/base/error.h"

namespace qelvo::fs {

// Lexically cleaned path: no empty or "." elements, ".." resolved where it
// can be, no trailing separator; "." for nothing left.
std::string CleanPath(std::string_view path);

// Everything before the last separator: "." without one, "/" for the root.
std::string DirOf(const std::string& path);

// Creates dir and its missing ancestors with the given bits; an existing
// directory is fine, an existing file is not ("mkdir /x: not a directory").
Status MkdirAll(const std::string& dir, mode_t mode);

}  // namespace qelvo::fs
