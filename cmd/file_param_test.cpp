/*
 * Checks readParamText and decodeFlagJSON against inline values, regular files, a FIFO, standard
 * input, the 16 MiB cap and unreadable paths. The fixture writes files into a temporary directory.
 * Its Decode puts "JSON: " in front of every error that goes through jsonError. Because of that
 * prefix, the expected messages show which failures come from decoding content and which come from
 * reading, since read failures arrive without it.
 */
#include "cmd/file_param.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "pkg/testkit/temp_dir.h"

namespace qelvo::cmd {
namespace {

namespace fs = std::filesystem;

class FileParamTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    fs::path path = dir_ / name;
    // Written in binary so that bytes such as \xe9 reach the file unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  Result<json::Value> Decode(const std::string& value, const std::string& input = "") {
    std::istringstream in(input);
    // The "JSON: " prefix marks an error as having gone through the flag's own jsonError wording.
    return decodeFlagJSON(value, in, [](const Error& cause) { return Error("JSON: " + cause.message()); });
  }

  testkit::TempDir scratch_;
  // Set from scratch_, which is declared first and so already built.
  fs::path dir_ = scratch_.path();
};

TEST_F(FileParamTest, InlineTextIsTheValueItself) {
  // The standard input holds valid JSON that must be ignored, since the value is inline.
  auto v = Decode(R"({"a":[1,2]})", "{\"ignored\":1}");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, json::Value(json::Object{{"a", json::Array{1, 2}}}));
  EXPECT_EQ(fileLabel(R"({"a":1})"), "");
  auto bad = Decode("{");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "JSON: unexpected end of JSON input") << "inline errors as before";
}

TEST_F(FileParamTest, AtFileAndAtDashReadTheWholeText) {
  std::string path = Write("body.json", "{\n  \"name\": \"从文件\",\n  \"n\": 3\n}\n");
  auto v = Decode("@" + path);
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(*v, json::Value(json::Object{{"name", "从文件"}, {"n", 3}}));
  EXPECT_EQ(fileLabel("@" + path), path + ": ");

  auto piped = Decode("@-", R"(["x","y"])");
  ASSERT_TRUE(piped.ok());
  EXPECT_EQ(*piped, json::Value(json::Array{"x", "y"}));
  EXPECT_EQ(fileLabel("@-"), "标准输入: ");
}

TEST_F(FileParamTest, AFIFOIsReadLikeAFile) {
  std::string fifo = (dir_ / "body.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
  // thread while Decode reads.
  std::thread writer([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "{\"n\": 7}", 8), 8);
    ::close(fd);
  });
  auto v = Decode("@" + fifo);
  // A reader that failed before opening must not leave the writer waiting.
  int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  ::close(unblock);
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(*v, json::Value(json::Object{{"n", 7}}));
}

// "[   …   ]" of the given size.
std::string EmptyList(size_t size) {
  std::string text(size, ' ');
  text.front() = '[';
  text.back() = ']';
  return text;
}

TEST_F(FileParamTest, SixteenMiBIsTheMostThatIsRead) {
  constexpr size_t kLimit = size_t{16} << 20;
  // A file of exactly the cap decodes as an empty list; one byte more fails before decoding, with
  // the cap in the read-failure wording.
  std::string full = Write("full.json", EmptyList(kLimit));
  auto v = Decode("@" + full);
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(*v, json::Value(json::Array{}));
  std::string over = Write("over.json", EmptyList(kLimit + 1));
  auto too_large = Decode("@" + over);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().message(), "读取 " + over + " 失败: 内容超过 16 MiB");
  // Standard input of the cap plus one byte goes past the cap in the read loop and gets the same
  // reason.
  auto piped = Decode("@-", std::string(kLimit + 1, ' '));
  ASSERT_FALSE(piped.ok());
  EXPECT_EQ(piped.error().message(), "读取 标准输入 失败: 内容超过 16 MiB");
}

// "读取 <path> 失败: <reason>"
std::string Unreadable(const std::string& path, const char* reason) {
  std::string m = "读取 ";
  m.append(path).append(" 失败: ").append(reason);
  return m;
}

TEST_F(FileParamTest, FilesThatCannotBeReadAreNamed) {
  std::string missing = (dir_ / "missing.json").string();
  std::string locked = Write("locked.json", "{}");
  ::chmod(locked.c_str(), 0);
  // Covers a missing path, a directory, the empty name left by a bare "@", and /dev/zero, an
  // endless device that must stop at the cap and not hang.
  std::vector<std::pair<std::string, std::string>> cases = {
      {missing, Unreadable(missing, "No such file or directory")},
      {dir_.string(), Unreadable(dir_.string(), "Is a directory")},
      {"", Unreadable("", "No such file or directory")},
      {"/dev/zero", Unreadable("/dev/zero", "内容超过 16 MiB")},
  };
  if (::geteuid() != 0) cases.emplace_back(locked, Unreadable(locked, "Permission denied"));  // root reads it anyway
  for (const auto& [path, message] : cases) {
    auto v = Decode("@" + path);
    ASSERT_FALSE(v.ok()) << path;
    EXPECT_EQ(v.error().message(), message);
  }
}

// Content errors carry both the "JSON: " prefix and the file's name, unlike read failures.
TEST_F(FileParamTest, ContentErrorsGoThroughTheFlagsOwnWordingAndNameTheFile) {
  struct Case {
    std::string name, text, message;
  } cases[] = {
      {"latin1.json", "{\"a\":\"caf\xe9\"}", "JSON: %: 不是 UTF-8 文本（第 10 字节）"},
      {"cut.json", "{\"a\":", "JSON: %: unexpected end of JSON input"},
      {"empty.json", "", "JSON: %: unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    std::string path = Write(c.name, c.text);
    auto v = Decode("@" + path);
    ASSERT_FALSE(v.ok()) << c.name;
    std::string want = c.message;
    // The "%" in each expected message stands for the file's path.
    want.replace(want.find('%'), 1, path);
    EXPECT_EQ(v.error().message(), want) << c.name;
  }
}

}  // namespace
}  // namespace qelvo::cmd
