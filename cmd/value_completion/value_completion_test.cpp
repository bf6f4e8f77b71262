// Completion of flag values through the completion request, on the
// catalogue built into the program (no network: live completion is
// switched off here and tested against the sandbox in tests/).
#include "cmd/value_completion/value_completion.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmd/root.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::cmd {
namespace {

class ValueCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "vpc.json") << "{}";
    std::ofstream(dir_ / "vpn.json") << "{}";
    std::ofstream(dir_ / ".hidden") << "";
    setenv("HOME", dir_.c_str(), 1);
    setenv("QELVO_COMPLETION_LIVE", "0", 1);
  }
  void TearDown() override {
    unsetenv("QELVO_COMPLETION_LIVE");
  }

  static std::string Ask(std::vector<std::string> words) {
    words.insert(words.begin(), "__complete");
    std::ostringstream out, err;
    EXPECT_EQ(Execute(EmbeddedCatalogue(), std::move(words), out, err), 0);
    EXPECT_EQ(err.str(), "");
    return out.str();
  }

  testkit::TempDir scratch_;
  std::filesystem::path dir_ = scratch_.path();
};

TEST_F(ValueCompletionTest, EachFlagFromItsSource) {
  struct Case {
    std::vector<std::string> words;
    std::string answer;
  } cases[] = {
      // Fixed sets.
      {{"qnet", "DescribeVpcs", "-o", ""}, "json\ntable\ntext\ncsv\nyaml\njsonl\n:4\n"},
      {{"--output", "js"}, "json\njsonl\n:4\n"},
      {{"qnet", "--output=t"}, "--output=table\n--output=text\n:4\n"},
      {{"--log-format", ""}, "text\njson\n:4\n"},
      {{"qnet", "DescribeVpcs", "--dry-run=u"}, "--dry-run=unsafe-show-signature\n:4\n"},
      {{"qnet", "DescribeVpcs", "--log="}, ":4\n"},
      {{"find", "--product", "qn"}, "qnat\tNAT网关\nqnet\t虚拟私有云\n:4\n"},
      // Values listed by the parameter's description, glosses as descriptions.
      {{"qblock", "CreateDisk", "--storageType", ""}, "SSD\nSAS\nSATA\n:4\n"},
      {{"qblock", "CreateDisk", "--cycleType", "M"}, "MONTH\t按月\n:4\n"},
      {{"qblock", "DescribeDiskTypes", "--status=r"}, "--status=running\t运行中\n:4\n"},
      // Flags that read files leave them to the shell.
      {{"--config", ""}, ":0\n"},
      {{"qnet", "DescribeVpcs", "--log-file", "x"}, ":0\n"},
      // Anything else completes nothing, and no file names.
      {{"qnet", "DescribeVpcs", "--cli-query", ""}, ":4\n"},
      {{"qnet", "DescribeVpcs", "--regionID", ""}, ":4\n"},
      {{"qnet", "DescribeVpcs", "--pageSize", ""}, ":4\n"},
      {{"qnet", "DescribeVpcAttribute", "--vpcID", ""}, ":4\n"},  // live, switched off
      {{"qnet", "DescribeVpcs", "--wait-timeout", ""}, ":4\n"},
      {{"find", "--limit", ""}, ":4\n"},
      {{"-a", ""}, ":4\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ask(c.words), c.answer) << c.words[c.words.size() - 2];
  }
}

TEST_F(ValueCompletionTest, JsonFlagsCompleteFilesAfterTheAt) {
  std::string at(1, '@');
  at.append(dir_.string()).push_back('/');
  EXPECT_EQ(Ask({"qnet", "CreateVpc", "--body", at + "vp"}),
            at + "vpc.json\n" + at + "vpn.json\n:4\n");
  EXPECT_EQ(Ask({"qnet", "CreateVpc", "--body", at + "s"}), at + "sub/\n:6\n");  // no blank after a folder
  EXPECT_EQ(Ask({"qnet", "CreateVpc", "--body", at + "."}), at + ".hidden\n:4\n");
  EXPECT_EQ(Ask({"qnet", "CreateVpc", "--body", at + "none"}), ":4\n");
  EXPECT_EQ(Ask({"qnet", "CreateVpc", "--body", "{\"a\""}), ":4\n");  // inline JSON: nothing
  EXPECT_EQ(Ask({"qnet", "CreateVpc", "--body", "@/no/such/dir/"}), ":4\n");
}

}  // namespace
}  // namespace qelvo::cmd
