/*
 * Tests for the whole-file readers and the atomic writer, each run in its own fresh directory
 * under /tmp that the fixture makes and then removes. They check that errors read "op path:
 * reason" and that the size limit is inclusive. They also check that a bounded read of a device
 * stops at its limit, that a write gets exactly the given bits, and that symbolic links are
 * followed. The last checks are that concurrent writes land whole and leave no temporary file.
 */
#include "pkg/fs/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "pkg/fs/os_error.h"

namespace qelvo::fs {
namespace {

// Each test gets a directory of its own, so a listing of dir_ shows only what that test made, and
// TearDown removes it with everything inside.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array rather than
    // a string literal.
    char pattern[] = "/tmp/qelvo-fs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that return
// void; the mask 07777 drops the file-type bits so the result compares directly with 0600.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(FileTest, ReadersNameTheFailedCallAndThePath) {
  std::string missing = Path("missing");
  auto whole = ReadWholeFile(missing);
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error().message(), "open " + missing + ": no such file or directory");
  auto regular = ReadRegularFile(missing, 10);
  ASSERT_FALSE(regular.ok());
  EXPECT_EQ(regular.error().message(), "open " + missing + ": no such file or directory");
  // A directory opens without error, so its failure is worded under "read".
  auto dir = ReadRegularFile(dir_, 10);
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().message(), "read " + dir_ + ": is a directory");
}

// More threads than there are slots for temporary files: each write lands
// whole, the later ones wait for a slot, and no temporary is left beside.
TEST_F(FileTest, ThreadsWriteAtOnceEachWriteWholeAndNothingLeftBeside) {
  std::string path = Path("state");
  std::atomic<int> failures = 0;
  std::vector<std::thread> writers;
  // There are 80 writers, more than the 64 writes the header allows at once, so some must wait.
  // Each content is 4096+w bytes of one character, so a torn write would show mixed characters.
  for (int w = 0; w < 80; ++w) {
    writers.emplace_back([&, w] {
      std::string content(4096 + w, static_cast<char>('0' + w % 64));
      for (int i = 0; i < 10; ++i) failures += WriteFileAtomic(path, content, 0600).ok() ? 0 : 1;
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  std::string got = *ReadWholeFile(path);
  ASSERT_GE(got.size(), 4096u);
  // A file of one repeated character, at least 4096 bytes long, is the whole content of a single
  // write.
  EXPECT_EQ(got, std::string(got.size(), got[0])) << "torn";
  std::vector<std::string> names;
  // Only "state" may remain; a temporary left behind would show up here.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"state"});
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(FileTest, RegularFileLimitIsInclusive) {
  std::string path = Path("f");
  // 1 MiB + 1 bytes: a limit equal to the size passes, and a limit of 1 << 20 fails by one byte,
  // worded as "1 MiB" because the message shifts the limit right by 20.
  std::string content((size_t{1} << 20) + 1, 'x');
  ASSERT_TRUE(WriteFileAtomic(path, content, 0600).ok());
  EXPECT_EQ(*ReadWholeFile(path), content);
  EXPECT_EQ(ReadRegularFile(path, content.size())->size(), content.size());
  auto over = ReadRegularFile(path, size_t{1} << 20);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "read " + path + ": larger than 1 MiB");
}

TEST_F(FileTest, BoundedReadTakesAnyFileButNoMoreThanItsLimit) {
  std::string path = Path("f");
  ASSERT_TRUE(WriteFileAtomic(path, "12345", 0600).ok());
  EXPECT_EQ(*ReadFileUpTo(path, 5), "12345");
  auto over = ReadFileUpTo(path, 4);
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error().As<FileTooLarge>(), nullptr);
  // /dev/zero never ends, so the read must fail once it passes the limit rather than grow without
  // bound.
  auto device = ReadFileUpTo("/dev/zero", size_t{1} << 20);
  ASSERT_FALSE(device.ok());
  EXPECT_EQ(device.error().message(), "read /dev/zero: larger than 1 MiB");
  auto missing = ReadFileUpTo(Path("missing"), 5);
  ASSERT_FALSE(missing.ok());
  // The failure carries the system's error number, ENOENT here, beside its wording.
  ASSERT_NE(missing.error().As<OSErrorNumber>(), nullptr) << "callers word the failure themselves";
  EXPECT_EQ(missing.error().As<OSErrorNumber>()->err, ENOENT);
}

TEST_F(FileTest, AtomicWriteSetsExactBitsFollowsLinksAndLeavesNothingBeside) {
  std::string target = Path("target"), link = Path("link");
  ASSERT_TRUE(WriteFileAtomic(target, "old", 0666).ok());
  // Widens the old file's bits, so the check below shows they do not survive the replacement.
  ASSERT_EQ(chmod(target.c_str(), 0666), 0);
  ASSERT_EQ(symlink("target", link.c_str()), 0);
  // Writing through the link replaces its target with narrower bits, and the link itself stays a
  // link.
  ASSERT_TRUE(WriteFileAtomic(link, "new", 0600).ok());
  EXPECT_EQ(*ReadWholeFile(target), "new");
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++entries;
  // Two entries, the target and the link, and no temporary file.
  EXPECT_EQ(entries, 2u);
}

TEST_F(FileTest, AtomicWriteIntoAMissingDirectoryFailsWithItsPath) {
  // The directory "no" does not exist, so the open of the temporary fails, and the error names the
  // path that was asked for.
  std::string path = Path("no/such");
  Status st = WriteFileAtomic(path, "x", 0600);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "open " + path + ": no such file or directory");
}

}  // namespace
}  // namespace qelvo::fs
