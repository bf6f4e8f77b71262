#include "pkg/fs/file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "pkg/fs/messages.h"
#include "pkg/fs/os_error.h"
#include "pkg/fs/path.h"

namespace qelvo::fs {
namespace {

Status WriteAll(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return OSError("write", path, errno);
    content.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

// The file a symbolic link leads to, so that replacing it keeps the link.
std::string FollowLink(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* target = realpath(path.c_str(), nullptr);
  if (target == nullptr) return path;
  std::string resolved = target;
  std::free(target);
  return resolved;
}

// The temporary file of the write in progress. A signal that ends the
// process meanwhile removes it first: it may hold a new access key, and
// nothing would ever clean it up.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
char g_temp_path[PATH_MAX];
volatile sig_atomic_t g_temp_active = 0;
struct sigaction g_previous[std::size(kCleanupSignals)];

void RemoveTempAndReraise(int sig) {
  if (g_temp_active) unlink(g_temp_path);
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    if (kCleanupSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  raise(sig);
}

sigset_t CleanupSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kCleanupSignals) sigaddset(&set, sig);
  return set;
}

// Creates the temporary file (its name in g_temp_path) and arms the
// signal handlers; the signals are held back until both are in place.
// A signal the process ignores (nohup) stays ignored.
int CreateTempFile(const std::string& dir) {
  std::string pattern = dir + "/.qelvo-tmp-XXXXXX";
  if (pattern.size() >= sizeof g_temp_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  sigset_t set = CleanupSignalSet(), old;
  sigprocmask(SIG_BLOCK, &set, &old);
  std::memcpy(g_temp_path, pattern.c_str(), pattern.size() + 1);
  int fd = mkostemp(g_temp_path, O_CLOEXEC);
  int err = errno;
  if (fd >= 0) {
    struct sigaction action {};
    action.sa_handler = RemoveTempAndReraise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      sigaction(kCleanupSignals[i], nullptr, &g_previous[i]);
      if (g_previous[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &action, nullptr);
    }
    g_temp_active = 1;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return fd;
}

// Removes the temporary file unless it was renamed, and puts the previous
// signal handlers back.
void ReleaseTempFile(bool renamed) {
  sigset_t set = CleanupSignalSet(), old;
  sigprocmask(SIG_BLOCK, &set, &old);
  if (!renamed) unlink(g_temp_path);
  g_temp_active = 0;
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// At most limit + 1 bytes, so that a larger file shows as one.
Result<std::string> ReadUpTo(int fd, size_t limit, const std::string& path) {
  std::string content;
  char buf[8192];
  while (content.size() <= limit) {
    size_t room = limit - content.size();
    size_t want = room < sizeof buf ? room + 1 : sizeof buf;
    ssize_t n = read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return OSError("read", path, errno);
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  return content;
}

Error TooLarge(const std::string& path, size_t max_bytes) {
  return Error::WithDetail("read " + path + ": " + msg::FileTooLarge(max_bytes),
                           std::make_shared<FileTooLarge>(max_bytes));
}

// Until the end, or until more than max_bytes show the content too large.
Result<std::string> ReadBounded(int fd, size_t max_bytes, const std::string& path) {
  auto content = ReadUpTo(fd, max_bytes, path);
  if (content.ok() && content->size() > max_bytes) return TooLarge(path, max_bytes);
  return content;
}

Result<std::string> ReadRegularFd(int fd, size_t max_bytes, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) return OSError("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return OSError("read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return Error("read " + path + ": " + msg::kNotRegularFile);
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return TooLarge(path, max_bytes);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The file may have grown since fstat.
  return ReadBounded(fd, max_bytes, path);
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path) { return ReadFileUpTo(path, SIZE_MAX); }

Result<std::string> ReadFileUpTo(const std::string& path, size_t max_bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return OSError("open", path, errno);
  auto content = ReadBounded(fd, max_bytes, path);
  close(fd);
  return content;
}

Result<std::string> ReadRegularFile(const std::string& path, size_t max_bytes) {
  // A socket cannot even be opened; say what it is rather than ENXIO.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return Error("read " + path + ": " + msg::kNotRegularFile);
  }
  // Non-blocking, so opening a FIFO does not wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return OSError("open", path, errno);
  auto content = ReadRegularFd(fd, max_bytes, path);
  close(fd);
  return content;
}

Status WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode) {
  std::string target = FollowLink(path);
  int fd = CreateTempFile(DirOf(target));
  if (fd < 0) return OSError("open", target, errno);
  Status status = fchmod(fd, mode) == 0 ? WriteAll(fd, content, target)
                                        : Status(OSError("chmod", target, errno));
  if (status.ok() && fsync(fd) != 0) status = OSError("sync", target, errno);
  if (close(fd) != 0 && status.ok()) status = OSError("close", target, errno);
  if (status.ok() && rename(g_temp_path, target.c_str()) != 0) {
    status = OSError("rename", target, errno);
  }
  ReleaseTempFile(status.ok());
  return status;
}

}  // namespace qelvo::fs
