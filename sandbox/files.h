// Files of the state directory. Secrets are written with owner-only
// permissions, and every file is replaced whole (written beside, then
// renamed) so an interrupted run never leaves half a key.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

#include "pkg/base/error.h"

namespace qelvo::sandbox {

inline constexpr mode_t kSecretMode = 0600;
inline constexpr mode_t kPublicMode = 0644;

// Creates dir (and its parents) when missing; dir, new or not, ends with 0700.
Status EnsureDir(const std::filesystem::path& dir);

// Replaces path with content; the file ends with exactly mode.
Status WriteFileWithMode(const std::filesystem::path& path, const std::string& content, mode_t mode);

// The whole file; an error when it is missing or unreadable.
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace qelvo::sandbox
