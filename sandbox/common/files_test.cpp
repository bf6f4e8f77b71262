/*
 * Tests the state-directory file helpers on real files in a TempDir: the mode EnsureDir leaves,
 * WriteFileWithMode under concurrent writers and under a failed rename, and FileLock held across
 * two processes. ModeOf and Names read modes and directory entries back for the checks.
 */
#include "sandbox/common/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "pkg/testkit/process.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::sandbox {
namespace {

// Keeps the set-id and sticky bits along with the permissions, so a stray bit also fails a
// comparison with 0700 or 0600.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The state directory holds private keys: whoever made it, it ends 0700.
TEST(EnsureDir, NewAndExistingDirectoriesEndOwnerOnly) {
  testkit::TempDir tmp;
  // 0500 lacks owner write, yet changing a mode needs only ownership, so EnsureDir still ends it
  // at 0700.
  for (mode_t before : {0755, 0777, 0700, 0500}) {
    auto dir = tmp.path() / ("existing-" + std::to_string(before));
    // mkdir's mode is reduced by the umask, so chmod sets the exact starting mode.
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.c_str(), before), 0);
    ASSERT_TRUE(EnsureDir(dir).ok()) << before;
    EXPECT_EQ(ModeOf(dir), 0700u) << before;
  }
  // Two missing levels check that parents are created too.
  auto fresh = tmp.path() / "new" / "state";
  ASSERT_TRUE(EnsureDir(fresh).ok());
  EXPECT_EQ(ModeOf(fresh), 0700u);
}

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A fixed temporary name let one writer unlink another's file halfway.
TEST(WriteFileWithMode, ConcurrentWritersEachLandWholeAndLeaveNothingBeside) {
  testkit::TempDir tmp;
  auto path = tmp.path() / "state.json";
  std::vector<std::thread> writers;
  std::atomic<int> failures = 0;
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&, w] {
      // Each writer uses its own letter and length, so a file mixing two writes shows unequal
      // characters.
      std::string content(4096 + w, static_cast<char>('a' + w));
      for (int i = 0; i < 40; ++i) failures += WriteFileWithMode(path, content, kSecretMode).ok() ? 0 : 1;
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures, 0);
  std::string got = *ReadWholeFile(path);
  ASSERT_GE(got.size(), 4096u);
  EXPECT_EQ(got, std::string(got.size(), got[0])) << "torn";
  // Only state.json remains, so no writer's temporary file was left beside it.
  EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"state.json"});
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(WriteFileWithMode, AFailedWriteKeepsTheOldFile) {
  testkit::TempDir tmp;
  auto path = tmp.path() / "f";
  ASSERT_TRUE(WriteFileWithMode(path, "old", kPublicMode).ok());
  ASSERT_EQ(mkdir((tmp.path() / "dir").c_str(), 0700), 0);
  auto status = WriteFileWithMode(tmp.path() / "dir", "new", kPublicMode);  // rename over a directory fails
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message().find("cannot write"), std::string::npos);
  EXPECT_EQ(*ReadWholeFile(path), "old");
  // The failed write leaves no temporary file behind: only dir and f.
  EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"dir", "f"}));
}

// Locks belong to processes, so the holder is a child.
TEST(FileLock, ASecondProcessIsRefusedWithTheHoldersPid) {
  testkit::TempDir tmp;
  auto path = tmp.path() / "state.json.lock";
  // ready tells the parent whether the child took the lock; done keeps the child, and so its lock,
  // alive until the parent has checked.
  testkit::Pipe ready, done;
  pid_t child = testkit::Fork([&] {
    auto held = FileLock::Take(path);
    char c = held.ok() ? 'y' : 'n';
    (void)!write(ready.fd[1], &c, 1);
    (void)!read(done.fd[0], &c, 1);
    return 0;
  });
  char c = 0;
  ASSERT_EQ(read(ready.fd[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  auto refused = FileLock::Take(path);
  ASSERT_FALSE(refused.ok());
  // F_GETLK reports the holder's pid, which is the forked child's.
  EXPECT_EQ(refused.error().message(), "in use by another qelvo-sandbox (pid " + std::to_string(child) +
                                           "): give each sandbox its own --state-file");
  ASSERT_EQ(write(done.fd[1], "x", 1), 1);
  EXPECT_EQ(testkit::WaitExitCode(child), 0);
  // The kernel released the lock when the child exited, so this process can take it.
  EXPECT_TRUE(FileLock::Take(path).ok()) << "the lock ends with its process";
}

}  // namespace
}  // namespace qelvo::sandbox
