// The recorder when its log cannot be written, and format names with
// Unicode white space around them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "pkg/core/telemetry.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::core {
namespace {

// Whatever the code under test writes to file descriptor 2.
class CapturedStderr {
 public:
  CapturedStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~CapturedStderr() { Restore(); }
  std::string Text() {
    Restore();
    std::rewind(file_);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

TEST(RecorderWriteFailureTest, AFullDiskWarnsOnceAndNothingElseChanges) {
  // /dev/full answers every write with ENOSPC, as a full disk does.
  auto recorder = LogNew(true, "info", "/dev/full", "text", true, true);
  ASSERT_TRUE(recorder.ok()) << recorder.error().message();
  CapturedStderr err;
  for (int i = 0; i < 3; ++i) {
    (*recorder)->RecordCommand("p", "a", "/x", "GET", "json", std::chrono::milliseconds(1),
                               std::nullopt);
  }
  EXPECT_EQ(err.Text(),
            "[WARN] 写入日志失败，之后的日志将丢失: write /dev/full: no space left on device\n");
  EXPECT_TRUE((*recorder)->Close().ok());
}

TEST(RecorderFormatTest, UnicodeWhiteSpaceAroundTheFormatNameIsRemoved) {
  for (const char* format : {"\xc2\xa0json\xe3\x80\x80", "\xe2\x80\xa8JSON ", "\tjson\xe2\x80\x89"}) {
    testkit::TempDir dir;
    std::string path = (dir.path() / "recorder-format.log").string();
    auto recorder = LogNew(true, "info", path, format, true, true);
    ASSERT_TRUE(recorder.ok()) << recorder.error().message();
    (*recorder)->RecordCommand("p", "a", "/x", "GET", "json", std::chrono::milliseconds(1),
                               std::nullopt);
    ASSERT_TRUE((*recorder)->Close().ok());
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str().rfind("{\"action\":\"a\"", 0), 0u) << text.str();
  }
}

}  // namespace
}  // namespace qelvo::core
