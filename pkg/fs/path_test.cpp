/*
 * Checks CleanPath against a table of inputs and DirOf on a plain, bare and rooted path. It also
 * checks MkdirAll in a temporary directory: nested creation, repeated creation, and a regular file
 * in the way.
 */
#include "pkg/fs/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pkg/testkit/temp_dir.h"

namespace qelvo::fs {
namespace {

TEST(CleanPath, ResolvesDotsAndSeparatorsLexically) {
  struct Case {
    std::string_view in, want;
  } cases[] = {
      {"", "."},          {".", "."},         {"a//b/./c/", "a/b/c"}, {"/../a", "/a"},
      {"../a/../..", "../.."}, {"a/b/../../..", ".."}, {"/", "/"},   {"//x/", "/x"},
  };
  // Streaming c.in names the input that failed.
  for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.want) << c.in;
}

TEST(DirOf, IsEverythingBeforeTheLastSeparator) {
  EXPECT_EQ(DirOf("a/b/c"), "a/b");
  EXPECT_EQ(DirOf("c"), ".");
  EXPECT_EQ(DirOf("/c"), "/");
}

TEST(MkdirAll, MakesMissingAncestorsAndRefusesAFileInTheWay) {
  testkit::TempDir dir;
  std::string root = dir.path().string();
  ASSERT_TRUE(MkdirAll(root + "/a/b/c", 0700).ok());
  EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b/c"));
  // Asking again for a directory that exists succeeds.
  EXPECT_TRUE(MkdirAll(root + "/a/b", 0700).ok());
  std::ofstream(root + "/file") << "x";
  // "/file" is a regular file, so the recursion fails at that ancestor, and the error names the
  // file rather than the requested path.
  Status st = MkdirAll(root + "/file/d", 0700);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "mkdir " + root + "/file: not a directory");
}

}  // namespace
}  // namespace qelvo::fs
