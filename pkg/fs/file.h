// Whole-file reading and atomic replacement. Errors read like
// "open /x/y: no such file or directory".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "pkg/base/error.h"

namespace qelvo::fs {

Result<std::string> ReadWholeFile(const std::string& path);

// Marks the error of a read that passed its limit, for a caller that words
// the failure in its own language.
struct FileTooLarge : ErrorDetail {
  explicit FileTooLarge(size_t limit) : max_bytes(limit) {}
  size_t max_bytes;
};

// The content of whatever path names, a regular file or not (a FIFO, the
// pipe of a process substitution, a device), but never more than max_bytes:
// a longer content fails as soon as the limit is passed, so /dev/zero cannot
// fill the memory. Opening a FIFO waits for its writer, like any reader.
Result<std::string> ReadFileUpTo(const std::string& path, size_t max_bytes);

// The content of a regular file of at most max_bytes. Anything else (a
// FIFO, a device, a socket) and a larger file fail at once, so a settings
// path that leads to a pipe nobody writes or to /dev/zero cannot hang the
// program or fill its memory.
Result<std::string> ReadRegularFile(const std::string& path, size_t max_bytes);

// Replaces path with content: a temporary file in the same directory, with
// exactly the given permission bits, is written, synced and renamed over it,
// so readers never see a partial file and an older file's wider bits do not
// survive. A symbolic link at path is followed and its target replaced.
// SIGINT, SIGTERM or SIGHUP arriving meanwhile removes the temporary file
// before the signal takes its usual course. Threads may write at once (up
// to 64; more wait for one to end).
Status WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode);

}  // namespace qelvo::fs
