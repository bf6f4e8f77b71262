#include "sandbox/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sandbox/test_tempdir.h"

namespace qelvo::sandbox {
namespace {

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The state directory holds private keys: whoever made it, it ends 0700.
TEST(EnsureDir, NewAndExistingDirectoriesEndOwnerOnly) {
  testing::TempDir tmp;
  for (mode_t before : {0755, 0777, 0700, 0500}) {
    auto dir = tmp.path() / ("existing-" + std::to_string(before));
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.c_str(), before), 0);
    ASSERT_TRUE(EnsureDir(dir).ok()) << before;
    EXPECT_EQ(ModeOf(dir), 0700u) << before;
  }
  auto fresh = tmp.path() / "new" / "state";
  ASSERT_TRUE(EnsureDir(fresh).ok());
  EXPECT_EQ(ModeOf(fresh), 0700u);
}

}  // namespace
}  // namespace qelvo::sandbox
