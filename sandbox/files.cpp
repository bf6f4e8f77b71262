#include "sandbox/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pkg/fs/file.h"
#include "sandbox/messages.h"

namespace qelvo::sandbox {
namespace {

Error WriteError(const std::filesystem::path& path, int err) {
  return Error(msg::CannotWrite(path.string(), std::strerror(err)));
}

bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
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
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return WriteError(tmp, errno);
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content);
  int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return WriteError(tmp, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    return WriteError(path, err);
  }
  return Status::Ok();
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
  auto content = fs::ReadWholeFile(path.string());
  if (!content) return Error::Wrap(msg::CannotRead(path.string(), content.error().message()), content.error());
  return content;
}

}  // namespace qelvo::sandbox
