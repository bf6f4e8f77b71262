#include "pkg/fs/file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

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

// The temporary files of the writes in progress, one slot each, so that
// threads may write at once. A signal that ends the process meanwhile
// removes them first: one may hold a new access key, and nothing would ever
// clean it up. The handler only reads the slots; a slot's path is complete
// before it is marked in use.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kTempSlots = 64;
// Set up at compile time (constinit): a constructor at start-up would touch
// the array's 64 pages on every run of every command.
struct TempSlot {
  char path[PATH_MAX] = {};
  std::atomic<bool> in_use{false};
};
constinit TempSlot g_temps[kTempSlots];
struct sigaction g_previous[std::size(kCleanupSignals)];

// Taking and freeing slots, and arming and disarming the handlers with the
// first and the last write.
std::mutex g_temps_mu;
std::condition_variable g_slot_freed;
size_t g_writes = 0;

void RemoveTempsAndReraise(int sig) {
  for (TempSlot& slot : g_temps) {
    if (slot.in_use.load()) unlink(slot.path);
  }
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

// A signal the process ignores (nohup) stays ignored.
void ArmHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTempsAndReraise;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    sigaction(kCleanupSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &action, nullptr);
  }
}

void DisarmHandlers() {
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
  }
}

// The temporary file of one write, in a slot of its own until Release.
class TempFile {
 public:
  // Creates the file in dir; fd() is -1 and errno says why on failure. The
  // signals are held back until the file and its handler are both in place.
  explicit TempFile(const std::string& dir) {
    std::string pattern = dir + "/.qelvo-tmp-XXXXXX";
    if (pattern.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return;
    }
    std::unique_lock lock(g_temps_mu);
    g_slot_freed.wait(lock, [] { return g_writes < kTempSlots; });
    slot_ = FreeSlot();
    sigset_t set = CleanupSignalSet(), old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    std::memcpy(slot_->path, pattern.c_str(), pattern.size() + 1);
    fd_ = mkostemp(slot_->path, O_CLOEXEC);
    int err = errno;
    if (fd_ >= 0) {
      if (g_writes++ == 0) ArmHandlers();
      slot_->in_use.store(true);
    } else {
      slot_ = nullptr;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const char* path() const { return slot_->path; }

  // Removes the file unless it was renamed; the last write puts the
  // previous signal handlers back.
  void Release(bool renamed) {
    sigset_t set = CleanupSignalSet(), old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    {
      std::lock_guard lock(g_temps_mu);
      if (!renamed) unlink(slot_->path);
      slot_->in_use.store(false);
      if (--g_writes == 0) DisarmHandlers();
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    g_slot_freed.notify_one();
  }

 private:
  static TempSlot* FreeSlot() {
    for (TempSlot& slot : g_temps) {
      if (!slot.in_use.load()) return &slot;
    }
    return nullptr;  // not reached: fewer writes than slots
  }

  TempSlot* slot_ = nullptr;
  int fd_ = -1;
};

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
  TempFile temp(DirOf(target));
  int fd = temp.fd();
  if (fd < 0) return OSError("open", target, errno);
  Status status = fchmod(fd, mode) == 0 ? WriteAll(fd, content, target)
                                        : Status(OSError("chmod", target, errno));
  if (status.ok() && fsync(fd) != 0) status = OSError("sync", target, errno);
  if (close(fd) != 0 && status.ok()) status = OSError("close", target, errno);
  if (status.ok() && rename(temp.path(), target.c_str()) != 0) {
    status = OSError("rename", target, errno);
  }
  temp.Release(status.ok());
  return status;
}

}  // namespace qelvo::fs
