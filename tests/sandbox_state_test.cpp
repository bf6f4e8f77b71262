// qelvo-sandbox as a stateful emulator, driven by the real qelvo-cli: VPCs
// created, listed page by page, shown, renamed and deleted, kept across a
// restart, created by many clients at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

using nlohmann::json;

// Access key and secret key joined by a colon; it matches the pair Client sets as QELVO_AK and
// QELVO_SK.
constexpr char kKey[] = "AKSTATE:sk-state";

// A generous bound for the settle delay to pass on a loaded machine; only a
// sandbox that never deletes reaches it.
constexpr std::chrono::seconds kGiveUp{30};

// Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value. Callers
// ASSERT on null themselves.
std::unique_ptr<Sandbox> StartSandbox(const std::vector<std::string>& args) {
  std::string error;
  auto sandbox = Sandbox::Start(QELVO_SANDBOX_PROGRAM, {kKey}, {}, args, error);
  EXPECT_NE(sandbox, nullptr) << error;
  return sandbox;
}

// One CLI user with its own empty HOME and the sandbox's domain and CA. Several Clients, or
// several threads using one Client, share only the sandbox.
class Client {
 public:
  // home_ is declared before env_, so it is built first and its path exists when env_ reads it.
  explicit Client(const Sandbox& sandbox)
      : env_{{"HOME", home_.path().string()},
             {"QELVO_API_DOMAIN", sandbox.exports().at("QELVO_API_DOMAIN")},
             {"QELVO_CA_BUNDLE", sandbox.exports().at("QELVO_CA_BUNDLE")},
             {"QELVO_AK", "AKSTATE"},
             {"QELVO_SK", "sk-state"}} {}

  // Returns the exit code and output unchecked, for calls that are expected to fail.
  ProcessResult Run(std::vector<std::string> args) const {
    return RunProcess(QELVO_CLI_PROGRAM, args, env_);
  }

  // The answer (or the part that query selects) as JSON; fails the test
  // when the call fails.
  json Call(std::vector<std::string> args) const {
    ProcessResult r = Run(std::move(args));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // On failure it returns null JSON, so later comparisons fail cleanly instead of throwing on a
    // parse.
    return r.exit_code == 0 ? json::parse(r.out) : json();
  }

  // CreateVpc with every required parameter; the vpcID sent is not the one
  // the item gets.
  static std::vector<std::string> CreateVpcArgs(const std::string& name) {
    // The clientToken is derived from the name, so two creates with the same name count as one
    // repeated request. --cli-query returnObj prints only the created item.
    return {"qnet", "CreateVpc", "--clientToken", "t-" + name, "--regionID", "r1", "--name",
            name, "--cidr", "10.0.0.0/24", "--vpcID", "vpc-ignored", "--subnetID", "s1",
            "--ipAddress", "10.0.0.9", "--bandwidth", "5", "--priority", "1", "--ports", "[80]",
            "--cli-query", "returnObj"};
  }
  json CreateVpcAnswer(const std::string& name) const { return Call(CreateVpcArgs(name)); }

  // Returns an empty string when the answer has no string vpcID, after recording the failure.
  std::string CreateVpc(const std::string& name) const {
    json id = CreateVpcAnswer(name)["vpcID"];
    EXPECT_TRUE(id.is_string()) << id;
    return id.is_string() ? id.get<std::string>() : "";
  }

  // Extra flags go after the defaults, e.g. --pageSize and --pageNo.
  json ListVpcs(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args{"qnet", "DescribeVpcs", "--regionID", "r1", "--cli-query", "returnObj"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Call(args);
  }

 private:
  TempDir home_;
  Env env_;
};

// Keeps the answer's order, so comparisons check order as well as membership.
std::vector<std::string> Ids(const json& return_obj) {
  std::vector<std::string> ids;
  for (const auto& item : return_obj["results"]) ids.push_back(item["vpcID"]);
  return ids;
}

std::vector<std::string> Statuses(const json& return_obj) {
  std::vector<std::string> statuses;
  for (const auto& item : return_obj["results"]) statuses.push_back(item["status"]);
  return statuses;
}

TEST(SandboxStateTest, CreateListByPagesShowModifyDeleteAndNotFound) {
  auto sandbox = StartSandbox({"--settle", "1"});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  std::vector<std::string> ids;
  for (std::string name : {"web-a", "web-b", "web-c"}) ids.push_back(client.CreateVpc(name));
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
  // Each id the sandbox makes starts with "vpc-" and is 14 characters long, so none is the
  // "vpc-ignored" that was sent.
  for (const auto& id : ids) EXPECT_TRUE(id.rfind("vpc-", 0) == 0 && id.size() == 14) << id;

  struct Page {
    std::string page_no;
    std::vector<std::string> ids;
  };
  // With page size 2 over three items, page 1 holds the first two created and page 2 the third.
  // Page 3 is past the end and empty, while the totals still say 3 items and 2 pages.
  for (const Page& page : std::vector<Page>{{"1", {ids[0], ids[1]}}, {"2", {ids[2]}}, {"3", {}}}) {
    json got = client.ListVpcs({"--pageSize", "2", "--pageNo", page.page_no});
    EXPECT_EQ(Ids(got), page.ids) << "page " << page.page_no;
    EXPECT_EQ(got["currentCount"], page.ids.size());
    EXPECT_EQ(got["totalCount"], 3);
    EXPECT_EQ(got["totalPage"], 2);
  }
  // Filtering by vpcID returns just that item.
  EXPECT_EQ(Ids(client.ListVpcs({"--vpcID", ids[1]})), std::vector<std::string>{ids[1]});

  std::vector<std::string> show{"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", ids[1],
                                "--cli-query", "returnObj"};
  json shown = client.Call(show);
  EXPECT_EQ(shown["vpcID"], ids[1]);
  EXPECT_EQ(shown["name"], "web-b");
  client.Call({"qnet", "ModifyVpcAttribute", "--regionID", "r1", "--vpcID", ids[1], "--name", "renamed"});
  // Showing the item again proves the rename was stored, not just acknowledged.
  EXPECT_EQ(client.Call(show)["name"], "renamed");

  client.Call({"qnet", "DeleteVpc", "--regionID", "r1", "--vpcID", ids[1]});
  // The delete may only take effect after the settle delay. The list is polled every 200 ms until
  // it shrinks from 3 items or kGiveUp runs out.
  auto deadline = std::chrono::steady_clock::now() + kGiveUp;
  std::vector<std::string> left = Ids(client.ListVpcs());
  while (left.size() == 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    left = Ids(client.ListVpcs());
  }
  EXPECT_EQ(left, (std::vector<std::string>{ids[0], ids[2]}));

  // Uses Run rather than Call, since this call must fail.
  ProcessResult gone = client.Run({"qnet", "DescribeVpcAttribute", "--regionID", "r1", "--vpcID", ids[1]});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.out, "");
  const std::string prefix = "错误: API 请求失败: status(404) body: ";
  ASSERT_EQ(gone.err.rfind(prefix, 0), 0u) << gone.err;
  // ordered_json keeps keys in the order they were sent. Dumping it again must reproduce stderr
  // exactly, which shows the CLI prints the body unchanged.
  auto body = nlohmann::ordered_json::parse(gone.err.substr(prefix.size()));
  EXPECT_EQ(gone.err, prefix + body.dump() + "\n");  // the error document as the sandbox sent it
  // requestId differs on every call, so it is removed before the rest is compared.
  body.erase("requestId");
  // Converting to plain json drops the key order for this comparison.
  EXPECT_EQ(json(body), (json{{"statusCode", "900"},
                        {"returnObj", nullptr},
                        {"code", "ResourceNotFound"},
                        {"message", "no Vpc with vpcID \"" + ids[1] + "\""},
                        {"gwxErrCode", "GWX_NOT_FOUND"},
                        {"error", "Not Found"}}));
  // Modify and delete on the removed id fail the same way. The message sits inside the printed
  // JSON body, so its quotes appear escaped.
  for (const char* action : {"ModifyVpcAttribute", "DeleteVpc"}) {
    ProcessResult r = client.Run({"qnet", action, "--regionID", "r1", "--vpcID", ids[1]});
    EXPECT_EQ(r.exit_code, 1) << action;
    EXPECT_NE(r.err.find("no Vpc with vpcID \\\"" + ids[1] + "\\\""), std::string::npos) << r.err;
  }
}

// A long delay shows the intermediate states; none shows the final ones at once.
TEST(SandboxStateTest, StatusFollowsTheSettleDelay) {
  struct Case {
    std::string settle;
    std::string after_create;
    size_t left_after_delete;
    std::string after_delete;
  };
  // Settle 600 leaves items in "creating" and then "deleting" long enough to see those states.
  // Settle 0 shows "running" at once and removes the item on delete.
  for (const Case& c : std::vector<Case>{{"600", "creating", 1, "deleting"}, {"0", "running", 0, ""}}) {
    auto sandbox = StartSandbox({"--settle", c.settle});
    ASSERT_NE(sandbox, nullptr);
    Client client(*sandbox);
    std::string id = client.CreateVpc("web");
    EXPECT_EQ(Statuses(client.ListVpcs()), std::vector<std::string>{c.after_create}) << c.settle;
    client.Call({"qnet", "DeleteVpc", "--regionID", "r1", "--vpcID", id});
    json left = client.ListVpcs();
    // ASSERT, because Statuses(left)[0] below needs the item to exist.
    ASSERT_EQ(left["results"].size(), c.left_after_delete) << c.settle;
    if (c.left_after_delete > 0) {
      EXPECT_EQ(Statuses(left)[0], c.after_delete);
    }
  }
}

TEST(SandboxStateTest, StateFileKeepsItemsAcrossARestart) {
  TempDir dir;
  std::string file = (dir.path() / "vpcs.json").string();
  std::vector<std::string> ids;
  {
    auto sandbox = StartSandbox({"--settle", "0", "--state-file", file});
    ASSERT_NE(sandbox, nullptr);
    Client client(*sandbox);
    // The sandbox is destroyed at the end of this block, before the restart on the same file.
    ids = {client.CreateVpc("kept-1"), client.CreateVpc("kept-2")};
  }
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The state file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto sandbox = StartSandbox({"--settle", "0", "--state-file", file});
  ASSERT_NE(sandbox, nullptr);
  json listed = Client(*sandbox).ListVpcs();
  EXPECT_EQ(Ids(listed), ids);
  EXPECT_EQ(Statuses(listed), (std::vector<std::string>{"running", "running"}));
}

// kill -9 at any moment of the journal's writes: a create whose answer came
// back is there after the restart, and the file always reads.
TEST(SandboxStateTest, KillNineNeverLosesAnAcknowledgedChange) {
  TempDir dir;
  std::string file = (dir.path() / "vpcs.json").string();
  std::set<std::string> acknowledged;
  std::mutex mu;
  // Four rounds, each killed later than the one before (300, 450, 600 and 750 ms), so the kills
  // land at different moments of the writing.
  for (int round = 0; round < 4; ++round) {
    auto sandbox = StartSandbox({"--settle", "0", "--state-file", file});
    ASSERT_NE(sandbox, nullptr) << "round " << round;
    Client client(*sandbox);
    // Set only after the kill; calls cut off by it fail and are skipped.
    std::atomic<bool> killed = false;
    std::vector<std::thread> clients;
    for (int c = 0; c < 3; ++c) {
      // c is captured by value so each thread keeps its own index. Names of the form round-c-i
      // never repeat, so every clientToken is new.
      clients.emplace_back([&, c] {
        for (int i = 0; !killed; ++i) {
          ProcessResult r = client.Run(Client::CreateVpcArgs(std::to_string(round) + "-" + std::to_string(c) + "-" +
                                                             std::to_string(i)));
          // Failed creates, including those cut by the kill, are not counted as acknowledged.
          if (r.exit_code != 0) continue;
          // The three threads share acknowledged, so mu serializes their inserts.
          std::lock_guard lock(mu);
          acknowledged.insert(json::parse(r.out)["vpcID"].get<std::string>());
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 150 * round));
    // SIGKILL cannot be caught, so the sandbox gets no chance to flush or clean up.
    kill(sandbox->pid(), SIGKILL);
    killed = true;
    for (auto& t : clients) t.join();
  }
  auto sandbox = StartSandbox({"--settle", "0", "--state-file", file});
  ASSERT_NE(sandbox, nullptr);
  // Fetches all pages, since the creates of four rounds can exceed one page.
  std::vector<std::string> listed = Ids(Client(*sandbox).ListVpcs({"--all-pages", "--pageSize", "50"}));
  std::set<std::string> kept(listed.begin(), listed.end());
  // At least one create must have succeeded, or the check below would prove nothing.
  EXPECT_GT(acknowledged.size(), 0u);
  for (const auto& id : acknowledged) EXPECT_TRUE(kept.count(id)) << id << " was acknowledged and lost";
}

// The documented largest seed, 420,000 items with the built-in catalogue,
// written as one snapshot at start and read back whole by the next start.
TEST(SandboxStateTest, TheLargestSeedComesBackWholeAfterARestart) {
  TempDir dir;
  std::string file = (dir.path() / "seeded.json").string();
  std::vector<std::string> args{"--settle", "0", "--seed", "10000", "--state-file", file};
  std::vector<std::string> all{"--all-pages", "--pageSize", "50"};
  std::vector<std::string> before;
  {
    auto sandbox = StartSandbox(args);
    ASSERT_NE(sandbox, nullptr);
    before = Ids(Client(*sandbox).ListVpcs(all));
  }
  // A seed of 10000 lists 10000 Vpc items, all with distinct ids.
  ASSERT_EQ(before.size(), 10000u);
  EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(), before.size());
  // The second start uses the same arguments, including --seed.
  auto sandbox = StartSandbox(args);  // the seed is not added again
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  EXPECT_EQ(Ids(client.ListVpcs(all)), before);
  std::string made = client.CreateVpc("after-seed");
  // With 10001 items at one per page, page 10001 is the last. It holds the new item, so creates
  // are listed after the seed.
  json last = client.ListVpcs({"--pageSize", "1", "--pageNo", "10001"});
  EXPECT_EQ(last["totalCount"], 10001);
  EXPECT_EQ(Ids(last), std::vector<std::string>{made});
}

TEST(SandboxStateTest, SeedAndPagingRules) {
  auto sandbox = StartSandbox({"--seed", "60"});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  struct Case {
    std::vector<std::string> flags;
    size_t current, total_page;
  };
  // Page size 7 gives ceil(60/7) = 9 pages, the last holding 60 - 8*7 = 4 items. Page size 100 is
  // counted as 50, giving 2 pages.
  for (const Case& c : std::vector<Case>{
           {{}, 10, 6},                                      // pageSize defaults to 10
           {{"--pageSize", "7", "--pageNo", "9"}, 4, 9},     // the last, partial page
           {{"--pageSize", "100"}, 50, 2},                   // above 50 counts as 50
           {{"--pageSize", "50", "--pageNo", "5"}, 0, 2},    // past the end: empty, true counts
       }) {
    json got = client.ListVpcs(c.flags);
    EXPECT_EQ(got["results"].size(), c.current) << testing::PrintToString(c.flags);
    EXPECT_EQ(got["currentCount"], c.current);
    EXPECT_EQ(got["totalCount"], 60);
    EXPECT_EQ(got["totalPage"], c.total_page);
  }
  // Seeded items report "running".
  EXPECT_EQ(Statuses(client.ListVpcs({"--pageSize", "1"})), std::vector<std::string>{"running"});
}

TEST(SandboxStateTest, ConcurrentCreatesAllLand) {
  auto sandbox = StartSandbox({});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  constexpr int kClients = 20;
  std::vector<std::string> ids(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    // Each thread writes only its own slot of ids, and each CLI call is a separate process.
    threads.emplace_back([&, i] { ids[i] = client.CreateVpc("web-" + std::to_string(i)); });
  }
  for (auto& t : threads) t.join();
  json listed = client.ListVpcs({"--pageSize", "50"});
  EXPECT_EQ(listed["totalCount"], kClients);
  std::vector<std::string> got = Ids(listed);
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), std::set<std::string>(ids.begin(), ids.end()));
  // Equal sets plus an equal size mean no duplicates and no extra items.
  EXPECT_EQ(got.size(), static_cast<size_t>(kClients));
}

TEST(SandboxStateTest, ACreateRepeatedWithOneClientTokenLeavesOneItem) {
  auto sandbox = StartSandbox({"--settle", "0"});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  std::string id = client.CreateVpc("once");
  // Same name, so same clientToken and same parameters: the sandbox returns the first item's id
  // and adds nothing.
  EXPECT_EQ(client.CreateVpc("once"), id);
  EXPECT_EQ(Ids(client.ListVpcs()), std::vector<std::string>{id});

  // Same token t-once but the name "other": the parameters differ, so the sandbox rejects the call
  // with 400 and the list stays unchanged.
  ProcessResult other = client.Run({"qnet", "CreateVpc", "--clientToken", "t-once", "--regionID", "r1", "--name",
                                    "other", "--cidr", "10.0.0.0/24", "--vpcID", "vpc-ignored", "--subnetID", "s1",
                                    "--ipAddress", "10.0.0.9", "--bandwidth", "5", "--priority", "1", "--ports",
                                    "[80]"});
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_EQ(other.out, "");
  EXPECT_NE(other.err.find("status(400)"), std::string::npos) << other.err;
  EXPECT_NE(other.err.find("\"code\":\"IdempotentParameterMismatch\""), std::string::npos) << other.err;
  EXPECT_EQ(Ids(client.ListVpcs()), std::vector<std::string>{id});
}

TEST(SandboxStateTest, StatelessAnswersTheExample) {
  auto sandbox = StartSandbox({"--stateless"});
  ASSERT_NE(sandbox, nullptr);
  Client client(*sandbox);
  // Stateless mode answers a create with an empty returnObj.
  EXPECT_EQ(client.CreateVpcAnswer("web"), json::object());  // the sandbox's own success document
  json listed = client.ListVpcs();
  EXPECT_EQ(listed["totalCount"], 1);
  // Stateless listing returns one fixed item, whatever was created.
  EXPECT_EQ(Ids(listed), std::vector<std::string>{"vpc-48md2fd9ui"});  // the document's example
}

TEST(SandboxStateTest, ListKindsPrintsOneLinePerKindWithoutServing) {
  TempDir dir;
  // --list-kinds prints its lines and exits without serving.
  ProcessResult r = RunProcess(QELVO_SANDBOX_PROGRAM,
                               {"--state-dir", (dir.path() / "state").string(), "--list-kinds"}, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Prepending "\n" lets the search match the first line as well as any later one.
  EXPECT_NE(("\n" + r.out).find("\nqnet Vpc vpcID\n"), std::string::npos) << r.out;
  for (const auto& line : SplitLines(r.out)) {
    // Every line has exactly three space-separated fields.
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 2) << line;
  }
  // No ca.pem appears, so listing kinds creates no certificates.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "state" / "ca.pem"));
}

}  // namespace
}  // namespace qelvo::e2e
