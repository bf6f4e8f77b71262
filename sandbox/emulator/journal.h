// The state file on disk: one line holding a snapshot of every item, then
// one line per change since. A change costs one appended line however many
// items there are; now and then the whole is rewritten as a new snapshot
// (written beside and renamed over), which keeps the file near the size of
// its items.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "pkg/base/error.h"

namespace qelvo::sandbox {

class Journal {
 public:
  // Replaces the file at path with snapshot (one line, no newline) and opens
  // it for appending.
  static Result<Journal> Create(const std::filesystem::path& path, std::string snapshot);
  // Appends to the file at path as it is, one snapshot line already.
  static Result<Journal> Reopen(const std::filesystem::path& path);
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&& other) noexcept;
  ~Journal();

  // Appends line (no newline in it) and syncs it to disk before returning,
  // so a change acknowledged after it survives a crash or a power cut. A
  // line that cannot be written whole is cut off again.
  Status Append(std::string_view line);

  // Lines appended since the last snapshot.
  size_t changes() const { return changes_; }

  // Starts over from a new snapshot; on failure the old file stays in use.
  Status Rewrite(std::string snapshot);

 private:
  Journal(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::filesystem::path path_;
  int fd_ = -1;
  size_t changes_ = 0;
};

}  // namespace qelvo::sandbox
