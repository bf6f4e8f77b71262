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

// Replaces path with content; the file ends with exactly mode. Content and
// rename are synced to disk before it returns, so a crash or power cut
// leaves the old file or the new one. The client's own writer
// (fs::WriteFileAtomic) does the writing: a symbolic link at path is
// followed, and a stop signal removes the temporary file.
Status WriteFileWithMode(const std::filesystem::path& path, const std::string& content, mode_t mode);

// Makes the entries of dir (a rename into it) durable.
Status SyncDir(const std::filesystem::path& dir);

// An exclusive lock on a file, held by this process until the object goes.
// The kernel drops it when the process ends in any way, so a killed
// sandbox never leaves a stale lock.
class FileLock {
 public:
  // Creates path when missing. A lock that another process holds is an
  // error naming that process's pid.
  static Result<FileLock> Take(const std::filesystem::path& path);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The whole file; an error when it is missing or unreadable.
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace qelvo::sandbox
