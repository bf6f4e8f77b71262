#include "sandbox/common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "pkg/fs/file.h"
#include "sandbox/common/messages.h"

namespace qelvo::sandbox {
namespace {

Error WriteError(const std::filesystem::path& path, int err) {
  return Error(msg::CannotWrite(path.string(), std::strerror(err)));
}

}  // namespace

Status EnsureDir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return Error(msg::CannotCreateDir(dir.string(), ec.message()));
  }
  // Also when it was there before: it holds private keys.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  if (ec) return Error(msg::CannotRestrictDir(dir.string(), ec.message()));
  return Status::Ok();
}

Status WriteFileWithMode(const std::filesystem::path& path, const std::string& content, mode_t mode) {
  // The client's writer: a temporary of its own per write, so two writers
  // (threads, or a process that does not hold the state file's lock) never
  // unlink each other's file, and removed on a stop signal.
  if (Status s = fs::WriteFileAtomic(path.string(), content, mode); !s) {
    return Error(msg::CannotWrite(path.string(), s.error().message()));
  }
  // The rename itself is durable only once the directory is.
  return SyncDir(path.parent_path());
}

Status SyncDir(const std::filesystem::path& dir) {
  std::filesystem::path name = dir.empty() ? std::filesystem::path(".") : dir;
  int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return WriteError(name, errno);
  bool ok = ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (!ok) return WriteError(name, err);
  return Status::Ok();
}

Result<FileLock> FileLock::Take(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kSecretMode);
  if (fd < 0) return Error(msg::CannotLock(path.string(), std::strerror(errno)));
  FileLock lock(fd);
  struct flock want {};
  want.l_type = F_WRLCK;
  want.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &want) == 0) return lock;
  int err = errno;
  if (err != EACCES && err != EAGAIN) return Error(msg::CannotLock(path.string(), std::strerror(err)));
  struct flock held = want;
  long pid = ::fcntl(fd, F_GETLK, &held) == 0 && held.l_type != F_UNLCK ? held.l_pid : 0;
  return Error(msg::Locked(pid));
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
  auto content = fs::ReadWholeFile(path.string());
  if (!content) return Error::Wrap(msg::CannotRead(path.string(), content.error().message()), content.error());
  return content;
}

}  // namespace qelvo::sandbox
