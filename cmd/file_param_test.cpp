#include "cmd/file_param.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace qelvo::cmd {
namespace {

namespace fs = std::filesystem;

class FileParamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qelvo-file-param-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  Result<json::Value> Decode(const std::string& value, const std::string& input = "") {
    std::istringstream in(input);
    return decodeFlagJSON(value, in, [](const Error& cause) { return Error("JSON: " + cause.message()); });
  }

  fs::path dir_;
};

TEST_F(FileParamTest, InlineTextIsTheValueItself) {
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
  std::vector<std::pair<std::string, std::string>> cases = {
      {missing, Unreadable(missing, "No such file or directory")},
      {dir_.string(), Unreadable(dir_.string(), "Is a directory")},
      {"", Unreadable("", "No such file or directory")},
  };
  if (::geteuid() != 0) cases.emplace_back(locked, Unreadable(locked, "Permission denied"));  // root reads it anyway
  for (const auto& [path, message] : cases) {
    auto v = Decode("@" + path);
    ASSERT_FALSE(v.ok()) << path;
    EXPECT_EQ(v.error().message(), message);
  }
}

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
    want.replace(want.find('%'), 1, path);
    EXPECT_EQ(v.error().message(), want) << c.name;
  }
}

}  // namespace
}  // namespace qelvo::cmd
