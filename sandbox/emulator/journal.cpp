/*
 * Keeps a state file as one snapshot line followed by appended change lines. Create and Rewrite
 * write the snapshot with its newline through WriteFileWithMode, then open the file for appending.
 * Append adds each line with a newline, syncs the data, and counts the changes since the last
 * snapshot. A Journal owns its descriptor: a move hands it over and leaves -1, and Append reopens
 * the path when it finds -1.
 */
#include "sandbox/emulator/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "sandbox/common/files.h"
#include "sandbox/emulator/messages.h"

namespace qelvo::sandbox {
namespace {

Result<int> OpenForAppend(const std::filesystem::path& path) {
  // O_APPEND keeps every write at the end of the file. O_NOFOLLOW makes the open fail when the
  // path is a symbolic link.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Error(msg::CannotWrite(path.string(), std::strerror(errno)));
  return fd;
}

}  // namespace

// The snapshot is taken by value and its newline added in place: it can be
// tens of megabytes.
Result<Journal> Journal::Create(const std::filesystem::path& path, std::string snapshot) {
  snapshot += '\n';
  if (Status s = WriteFileWithMode(path, snapshot, kSecretMode); !s) return s.error();
  auto fd = OpenForAppend(path);
  if (!fd) return fd.error();
  return Journal(path, *fd);
}

Result<Journal> Journal::Reopen(const std::filesystem::path& path) {
  auto fd = OpenForAppend(path);
  if (!fd) return fd.error();
  return Journal(path, *fd);
}

Journal::Journal(Journal&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), changes_(other.changes_) {}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    changes_ = other.changes_;
  }
  return *this;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

Status Journal::Append(std::string_view line) {
  if (fd_ < 0) {
    auto fd = OpenForAppend(path_);
    if (!fd) return fd.error();
    fd_ = *fd;
  }
  // The end is noted before writing so that a failed write or sync can be cut back to it.
  off_t end = ::lseek(fd_, 0, SEEK_END);
  std::string text = std::string(line) + "\n";
  size_t done = 0;
  int err = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns zero is reported as ENOSPC, so the loop cannot spin forever.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A line counts as a change only once fdatasync has put it on disk.
  if (err == 0 && ::fdatasync(fd_) != 0) err = errno;
  if (err != 0) {
    // A half line would make the next line unreadable.
    if (end >= 0) (void)!::ftruncate(fd_, end);
    return Error(msg::CannotWrite(path_.string(), std::strerror(err)));
  }
  ++changes_;
  return Status::Ok();
}

Status Journal::Rewrite(std::string snapshot) {
  snapshot += '\n';
  if (Status s = WriteFileWithMode(path_, snapshot, kSecretMode); !s) return s;
  // The descriptor still points at the file just replaced; Append opens the
  // new one.
  ::close(fd_);
  fd_ = -1;
  // The new snapshot already holds every change, so the count starts again from zero.
  changes_ = 0;
  auto fd = OpenForAppend(path_);
  // When the reopen fails, Rewrite still returns Ok and fd_ stays -1, so the next Append tries the
  // open again.
  if (fd) fd_ = *fd;
  return Status::Ok();
}

}  // namespace qelvo::sandbox
