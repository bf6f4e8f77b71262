// Live completion of "<x>ID" flags: the real qelvo-cli asking a real
// qelvo-sandbox for the ids, through the completion request the shell
// scripts use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

// Credential handed to the sandbox as access key and secret joined by a colon; env_ passes the two
// halves.
constexpr char kKey[] = "AKLIVE:sk-live";
// Number of VPCs the sandbox seeds; completion is expected to offer exactly this many ids.
constexpr int kSeeded = 3;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search restarts one byte past each match, so overlapping matches each count: "aaa" holds
  // "aa" twice.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class LiveCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sandbox_ = Sandbox::Start(SandboxProgram(), {kKey}, {}, {"--seed", std::to_string(kSeeded)}, error);
    ASSERT_NE(sandbox_, nullptr) << error;
    // The cache lives under the scratch home through XDG_CACHE_HOME, so each test starts with an
    // empty cache and can check the cache directory's mode.
    env_ = {{"HOME", home_.path().string()},
            {"XDG_CACHE_HOME", (home_.path() / "cache").string()},
            {"QELVO_API_DOMAIN", sandbox_->exports().at("QELVO_API_DOMAIN")},
            {"QELVO_CA_BUNDLE", sandbox_->exports().at("QELVO_CA_BUNDLE")},
            {"QELVO_AK", "AKLIVE"},
            {"QELVO_SK", "sk-live"}};
  }

  ProcessResult Complete(std::vector<std::string> words) const {
    // The hidden completion request: the last word is the one being completed, an empty string
    // when nothing is typed yet.
    words.insert(words.begin(), "__complete");
    return RunProcess(CliProgram(), words, env_);
  }

  // "id<TAB>name (status)" of every VPC, as the list answers it.
  std::vector<std::string> Vpcs() const {
    // This list call reaches the sandbox too, so tests take the request log's count only after
    // calling Vpcs.
    ProcessResult r = RunProcess(CliProgram(),
                                 {"qnet", "DescribeVpcs", "--regionID", "r1", "--cli-query", "returnObj.results"},
                                 env_);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines;
    for (const auto& item : nlohmann::json::parse(r.out)) {
      lines.push_back(item["vpcID"].get<std::string>() + "\t" + item["name"].get<std::string>() + " (" +
                      item["status"].get<std::string>() + ")");
    }
    return lines;
  }

  TempDir home_;
  std::unique_ptr<Sandbox> sandbox_;
  Env env_;
};

TEST_F(LiveCompletionTest, IdsFromOneListCallThenFromTheCache) {
  std::vector<std::string> vpcs = Vpcs();
  ASSERT_EQ(vpcs.size(), static_cast<size_t>(kSeeded));
  size_t lists = Count(sandbox_->RequestLog(), "qnet DescribeVpcs");

  ProcessResult first = Complete({"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", ""});
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.err, "");
  std::vector<std::string> lines = SplitLines(first.out);
  // One line per VPC, then the directive line ":4" that the shell scripts read.
  ASSERT_EQ(lines.size(), vpcs.size() + 1) << first.out;
  EXPECT_EQ(lines.back(), ":4") << "no file names";
  lines.pop_back();
  EXPECT_EQ(lines, vpcs);
  // Exactly one more list call: the completion fetched the ids once.
  EXPECT_EQ(Count(sandbox_->RequestLog(), "qnet DescribeVpcs"), lists + 1);

  std::string id = vpcs[0].substr(0, vpcs[0].find('\t'));
  ProcessResult again = Complete({"qnet", "DeleteVpc", "--regionID", "r1", "--vpcID=" + id});
  // A word typed as --vpcID=<id> comes back with the same prefix; the same list parameters are
  // answered without a new call.
  EXPECT_EQ(again.out, "--vpcID=" + vpcs[0] + "\n:4\n");
  EXPECT_EQ(Count(sandbox_->RequestLog(), "qnet DescribeVpcs"), lists + 1) << "answered from the cache";

  struct stat st {};
  ASSERT_EQ(::stat((home_.path() / "cache" / "qelvo-cli").c_str(), &st), 0);
  // The cache directory is open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Other parameters make another call.
  Complete({"qnet", "DescribeVpcAttribute", "--regionID", "r2", "--vpcID", ""});
  EXPECT_EQ(Count(sandbox_->RequestLog(), "qnet DescribeVpcs"), lists + 2);
}

TEST_F(LiveCompletionTest, SwitchedOffOrFailingCompletesNothingQuietly) {
  // Each case breaks one thing and restores it afterwards, so the next case fails for its own
  // reason only; every case must yield the directive line alone.
  env_["QELVO_COMPLETION_LIVE"] = "0";
  ProcessResult off = Complete({"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", ""});
  EXPECT_EQ(off.out, ":4\n");
  env_.erase("QELVO_COMPLETION_LIVE");

  env_["QELVO_SK"] = "wrong";
  ProcessResult refused = Complete({"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", ""});
  EXPECT_EQ(refused.out, ":4\n");
  EXPECT_EQ(refused.err, "");
  env_["QELVO_SK"] = "sk-live";

  env_.erase("QELVO_AK");
  ProcessResult no_keys = Complete({"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", ""});
  EXPECT_EQ(no_keys.out, ":4\n");
  env_["QELVO_AK"] = "AKLIVE";

  // Stopping the sandbox: an unreachable gateway still gives exit 0 and an empty error stream.
  sandbox_.reset();
  ProcessResult stopped = Complete({"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", ""});
  EXPECT_EQ(stopped.exit_code, 0);
  EXPECT_EQ(stopped.out, ":4\n");
  EXPECT_EQ(stopped.err, "");
}

TEST_F(LiveCompletionTest, KeysGivenAsFlagsAreUsed) {
  env_.erase("QELVO_AK");
  env_.erase("QELVO_SK");
  // Keys given before the command word, in short form and in =-joined long form.
  ProcessResult r = Complete({"-a", "AKLIVE", "--secret-key=sk-live", "qnet", "DescribeVpcAttribute",
                              "--regionID", "r1", "--vpcID", ""});
  EXPECT_EQ(SplitLines(r.out).size(), static_cast<size_t>(kSeeded) + 1) << r.out;
}

}  // namespace
}  // namespace qelvo::e2e
