#include "cmd/configure/telemetry_init.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pkg/config/test_env.h"
#include "pkg/fs/file.h"

namespace qelvo::cmd {
namespace {

using config::testing::ScratchHome;

TEST(PreRunTest, InitFailureStopsTheCommand) {
  ScratchHome home;
  config::Settings settings;
  config::FlagValues flags;
  flags.config = home.Path("none.json");
  std::ostringstream err;
  auto s = PreRun(flags, err, settings);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "配置初始化失败: 读取指定配置文件 " + flags.config +
                                     " 失败: open " + flags.config + ": no such file or directory");
  EXPECT_EQ(err.str(), "");
}

TEST(PreRunTest, BrokenDefaultFileStopsTheCommand) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", "a: [\n");
  config::Settings settings;
  std::ostringstream err;
  auto s = PreRun({}, err, settings);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message().rfind("配置初始化失败: 读取配置文件失败: While parsing config: ", 0),
            0u);
}

TEST(PreRunTest, RecorderFailureOnlyWarns) {
  ScratchHome home;
  home.env().Set("QELVO_LOG_FORMAT", "XML");
  config::Settings settings;
  config::FlagValues flags;
  flags.log = true;
  flags.log_changed = true;
  std::ostringstream err;
  auto recorder = PreRun(flags, err, settings);
  ASSERT_TRUE(recorder.ok());
  EXPECT_EQ(*recorder, nullptr);
  EXPECT_EQ(err.str(), "[WARN] 初始化日志失败: 不支持的日志格式 \"XML\"，可选: json|text\n");
}

TEST(PreRunTest, LoggingOffIsSilentWhateverTheFormat) {
  ScratchHome home;
  home.env().Set("QELVO_LOG_FORMAT", "XML");
  home.env().Set("QELVO_LOG_FILE", home.Path("logs/cli.log"));
  config::Settings settings;
  std::ostringstream err;
  auto recorder = PreRun({}, err, settings);
  ASSERT_TRUE(recorder.ok());
  EXPECT_EQ(err.str(), "");
  ASSERT_NE(*recorder, nullptr);
  EXPECT_FALSE((*recorder)->Enabled());
  EXPECT_FALSE(std::filesystem::exists(home.Path("logs")));
}

TEST(PreRunTest, FlagsReachTheSettingsAndTheRecorder) {
  ScratchHome home;
  home.Write(".qelvo-cli.yaml", "access_key: FILE\nlog: false\n");
  config::Settings settings;
  config::FlagValues flags;
  flags.access_key = "FLAG";
  flags.log = true;
  flags.log_changed = true;
  flags.log_file = home.Path("logs/cli.log");
  flags.log_format = "json";
  std::ostringstream err;
  auto started = PreRun(flags, err, settings);
  ASSERT_TRUE(started.ok());
  EXPECT_EQ(settings.Get().AccessKey, "FLAG");

  std::shared_ptr<core::Recorder> recorder = *started;
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(recorder->Enabled());
  recorder->RecordCommand("P", "A", "/p", "GET", "json", std::chrono::milliseconds(5),
                          std::nullopt);
  closeTelemetry(recorder);
  EXPECT_FALSE(recorder->Enabled());
  std::string log = *fs::ReadWholeFile(flags.log_file);
  EXPECT_EQ(log.rfind("{\"action\":\"A\"", 0), 0u) << log;
}

}  // namespace
}  // namespace qelvo::cmd
