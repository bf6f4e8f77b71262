// Settings files that are not what they seem, and atomic writes that a
// signal or the file-size limit interrupts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "pkg/config/config.h"
#include "pkg/fs/file.h"
#include "pkg/config/test_env.h"
#include "pkg/testkit/process.h"

namespace qelvo::config {
namespace {

using testing::ScratchHome;

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What a settings path may lead to instead of a settings file.
enum class Oddity { kFifo, kDevice, kSocket, kHuge, kGrowsForever };

void MakeOdd(Oddity oddity, const std::string& path) {
  switch (oddity) {
    case Oddity::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case Oddity::kDevice: ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); break;
    case Oddity::kGrowsForever: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    case Oddity::kSocket: {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof addr.sun_path);
      std::strcpy(addr.sun_path, path.c_str());
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      close(fd);
      break;
    }
    case Oddity::kHuge: {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_EQ(ftruncate(fd, (off_t{16} << 20) + 1), 0);  // sparse: no disk used
      close(fd);
      break;
    }
  }
}

TEST(OddSettingsFileTest, RefusedAtOnceWithAClearError) {
  struct Case {
    Oddity oddity;
    const char* why;
  } cases[] = {
      {Oddity::kFifo, "not a regular file"},
      {Oddity::kDevice, "not a regular file"},
      {Oddity::kSocket, "not a regular file"},
      {Oddity::kGrowsForever, "not a regular file"},
      {Oddity::kHuge, "larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why + std::to_string(static_cast<int>(c.oddity)));
    ScratchHome home;
    std::string path = home.Path(".qelvo-cli.yaml");
    MakeOdd(c.oddity, path);

    Settings found;
    Status st = found.Init("");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), "读取配置文件失败: read " + path + ": " + c.why);

    Settings named;
    st = named.Init(path);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(),
              "读取指定配置文件 " + path + " 失败: read " + path + ": " + c.why);
  }
}

TEST(OddSettingsFileTest, AFileOfExactlyTheLimitIsStillRead) {
  ScratchHome home;
  std::string path = home.Write(".qelvo-cli.yaml", "access_key: A\n");
  ASSERT_EQ(truncate(path.c_str(), off_t{16} << 20), 0);  // the rest reads as NUL bytes
  auto text = fs::ReadRegularFile(path, size_t{16} << 20);
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(text->size(), size_t{16} << 20);
}

// Runs WriteFileAtomic in a child whose file-size limit stops the write
// midway; on_limit is what the child does with SIGXFSZ. Returns the child's
// exit code (128 + the signal that ended it).
int WriteInChild(const std::string& path, void (*on_limit)(int)) {
  return testkit::RunInChild([&] {
    struct sigaction action {};
    action.sa_handler = on_limit;
    sigaction(SIGXFSZ, &action, nullptr);
    rlimit limit{4096, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    Status st = fs::WriteFileAtomic(path, std::string(64 * 1024, 'n'), 0600);
    return st.ok() ? 0 : st.error().message() == "write " + path + ": file too large" ? 3 : 4;
  });
}

// A termination signal that arrives while the temporary file is written.
void RaiseSigint(int) { raise(SIGINT); }
void RaiseSigterm(int) { raise(SIGTERM); }
void RaiseSighup(int) { raise(SIGHUP); }

TEST(AtomicWriteSignalTest, TerminationSignalsRemoveTheTemporaryFile) {
  struct Case {
    int sig;
    void (*raiser)(int);
  } cases[] = {{SIGINT, RaiseSigint}, {SIGTERM, RaiseSigterm}, {SIGHUP, RaiseSighup}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    ScratchHome home;
    std::string path = home.Write(".qelvo-cli.yaml", "access_key: OLD\n");
    EXPECT_EQ(WriteInChild(path, c.raiser), 128 + c.sig);
    EXPECT_EQ(Names(home.dir()), std::vector<std::string>{".qelvo-cli.yaml"});
    EXPECT_EQ(*fs::ReadWholeFile(path), "access_key: OLD\n");
  }
}

TEST(AtomicWriteSignalTest, OverTheFileSizeLimitIsAnOrdinaryError) {
  ScratchHome home;
  std::string path = home.Write(".qelvo-cli.yaml", "access_key: OLD\n");
  EXPECT_EQ(WriteInChild(path, SIG_IGN), 3);
  EXPECT_EQ(Names(home.dir()), std::vector<std::string>{".qelvo-cli.yaml"});
  EXPECT_EQ(*fs::ReadWholeFile(path), "access_key: OLD\n");
}

TEST(AtomicWriteSignalTest, PreviousHandlersComeBackAfterTheWrite) {
  ScratchHome home;
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  ASSERT_TRUE(fs::WriteFileAtomic(home.Path("f"), "x", 0600).ok());
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace qelvo::config
