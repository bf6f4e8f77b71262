#include "sandbox/emulator/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "pkg/testkit/temp_dir.h"
#include "sandbox/emulator/refusal.h"
#include "sandbox/gateway/gateway.h"
#include "sandbox/testing/test_kinds.h"

namespace qelvo::sandbox {
namespace {

using namespace std::chrono_literals;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = Router::Build(testing::KindsCatalogue(), [](const std::string&) {});
    ASSERT_TRUE(router.ok());
    kinds_ = KindsOf(*router);
    ASSERT_EQ(kinds_.All().size(), 2u);
  }
  const Kind& Gateway() const { return kinds_.All()[0]; }  // no status
  const Kind& Vpc() const { return kinds_.All()[1]; }

  std::unique_ptr<Store> Open(std::filesystem::path file = {}) {
    auto store = Store::Open(kinds_, {10s, std::move(file)}, [this] { return now_; });
    EXPECT_TRUE(store.ok()) << store.error().message();
    return store ? std::move(*store) : nullptr;
  }
  static std::vector<Item> All(Store& store, const Kind& kind) {
    return store.Select(kind, [](const Item&) { return true; });
  }
  static std::string Id(const Kind& kind, const Item& item) { return item[kind.id_field]; }

  Kinds kinds_;
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
  testkit::TempDir tmp_;
};

TEST_F(StoreTest, StatusesSettleAfterTheDelay) {
  auto store = Open();
  auto item = store->Create(Vpc(), {{"name", "web"}});
  ASSERT_TRUE(item.ok());
  EXPECT_TRUE(std::regex_match(Id(Vpc(), *item), std::regex("vpc-[a-z0-9]{10}"))) << *item;
  EXPECT_NE(Id(Vpc(), *item), (*Vpc().item)["vpcID"]);
  EXPECT_EQ((*item)["name"], "web");
  EXPECT_EQ((*item)["status"], "creating");
  EXPECT_TRUE((*item)["createTime"].is_string());

  now_ += 10s - 1ms;
  EXPECT_EQ(All(*store, Vpc())[0]["status"], "creating");
  now_ += 1ms;
  EXPECT_EQ(All(*store, Vpc())[0]["status"], "running");  // the template's

  auto deleting = store->Delete(Vpc(), Id(Vpc(), *item));
  ASSERT_TRUE(deleting.ok());
  EXPECT_EQ((*deleting)["status"], "deleting");
  now_ += 5s;
  ASSERT_TRUE(store->Delete(Vpc(), Id(Vpc(), *item)).ok());  // again: the delay does not restart
  EXPECT_EQ(All(*store, Vpc()).size(), 1u);
  now_ += 5s;
  EXPECT_TRUE(All(*store, Vpc()).empty());
}

TEST_F(StoreTest, AKindWithoutStatusStillGoesAfterTheDelay) {
  auto store = Open();
  auto item = store->Create(Gateway(), Item::object());
  ASSERT_TRUE(item.ok());
  EXPECT_FALSE(item->contains("status"));
  ASSERT_TRUE(store->Delete(Gateway(), Id(Gateway(), *item)).ok());
  EXPECT_EQ(All(*store, Gateway()).size(), 1u);
  now_ += 10s;
  EXPECT_TRUE(All(*store, Gateway()).empty());
}

TEST_F(StoreTest, UnknownIdsAreNotFound) {
  auto store = Open();
  ASSERT_TRUE(store->Create(Vpc(), Item::object()).ok());
  std::vector<Result<Item>> answers;
  answers.push_back(store->Get(Vpc(), "vpc-none"));
  answers.push_back(store->Modify(Vpc(), "vpc-none", {{"name", "x"}}));
  answers.push_back(store->Delete(Vpc(), "vpc-none"));
  for (const auto& answer : answers) {
    ASSERT_FALSE(answer.ok());
    const auto* rejection = answer.error().As<Refusal>();
    ASSERT_NE(rejection, nullptr);
    EXPECT_EQ(rejection->status, 404);
    EXPECT_EQ(rejection->code, "ResourceNotFound");
    EXPECT_EQ(answer.error().message(), "no Vpc with vpcID \"vpc-none\"");
  }
}

TEST_F(StoreTest, StateFileKeepsItemsAndPhases) {
  auto file = tmp_.path() / "state.json";
  std::string kept, going;
  {
    auto store = Open(file);
    kept = Id(Vpc(), *store->Create(Vpc(), {{"name", "kept"}}));
    going = Id(Vpc(), *store->Create(Vpc(), {{"name", "going"}}));
    ASSERT_TRUE(store->Delete(Vpc(), going).ok());
  }
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto store = Open(file);
  auto items = All(*store, Vpc());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Id(Vpc(), items[0]), kept);
  EXPECT_EQ(items[1]["status"], "deleting");
  now_ += 10s;
  items = All(*store, Vpc());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["status"], "running");
}

TEST_F(StoreTest, RefusesFilesThatAreNotItsOwn) {
  auto vpc = [](const std::string& saved) { return R"({"items":{"net Vpc":[)" + saved + "]}}"; };
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string text;
    std::string why;  // "" when the shape message is enough
  };
  const Case cases[] = {
      {"not json", ""},
      {"[]", ""},
      {R"({"items":[]})", ""},
      {R"({"items":{"net Vpc":{}}})", ""},
      {vpc(R"({"phase":"ready"})"), ""},
      {vpc(R"({"item":{},"phase":"gone"})"), ""},
      {vpc(R"({"item":{},"phase":"ready"})"), R"(an item of "net Vpc" has no text vpcID)"},
      {vpc(R"({"item":{"vpcID":7},"phase":"ready"})"), R"(an item of "net Vpc" has no text vpcID)"},
      {vpc(R"({"item":{"vpcID":""},"phase":"ready"})"), R"(an item of "net Vpc" has no text vpcID)"},
      {vpc(R"({"item":{"vpcID":"vpc-1"},"phase":"creating","until":"soon"})"),
       R"("until" is "soon": want whole milliseconds since 1970)"},
      {vpc(R"({"item":{"vpcID":"vpc-1"},"phase":"creating","until":1e300})"),
       R"("until" is 1e+300: want whole milliseconds since 1970)"},
      {vpc(R"({"item":{"vpcID":"vpc-1"},"phase":"creating","until":18446744073709551615})"),
       R"("until" is 18446744073709551615: want whole milliseconds since 1970)"},
      {vpc(R"({"item":{"vpcID":"vpc-1"},"phase":"creating","until":-9223372036854775808})"),
       R"("until" is -9223372036854775808: want whole milliseconds since 1970)"},
      {vpc(R"({"item":{"vpcID":"vpc-1","name":)" + deep + R"(},"phase":"ready"})"),
       "nests deeper than 544 arrays and objects"},
  };
  for (const Case& c : cases) {
    auto file = tmp_.path() / "bad.json";
    {
      std::ofstream(file) << c.text;
    }
    auto store = Store::Open(kinds_, {10s, file});
    ASSERT_FALSE(store.ok()) << c.text.substr(0, 200);
    std::string prefix = "cannot load state file " + file.string() + ": ";
    EXPECT_EQ(store.error().message().rfind(prefix, 0), 0u) << store.error().message();
    if (!c.why.empty()) {
      EXPECT_EQ(store.error().message(), prefix + c.why);
    }
    EXPECT_EQ(ReadText(file), c.text) << "the file is left as it was";
  }
  // Nothing to read as a file: refused at once, not waited on (the FIFO has
  // no writer) nor read without end.
  auto fifo = tmp_.path() / "state.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero")}) {
    auto store = Store::Open(kinds_, {10s, file});
    ASSERT_FALSE(store.ok()) << file;
    EXPECT_EQ(store.error().message(),
              "cannot load state file " + file.string() + ": read " + file.string() + ": not a regular file");
  }
  auto file = tmp_.path() / "other-kinds.json";
  std::ofstream(file) << R"({"items":{"net Nothing":[{"item":{},"phase":"ready"}]}})";
  auto store = Open(file);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(All(*store, Vpc()).empty());
}

// A change that cannot be written is not made, and leaves the file as it
// was: the file-size limit stands in for a full disk, whoever runs the test.
TEST_F(StoreTest, AFailedWriteChangesNothing) {
  auto file = tmp_.path() / "state.json";
  auto store = Open(file);
  std::string id = Id(Vpc(), *store->Create(Vpc(), {{"name", "web"}}));
  std::string before = ReadText(file);
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit full = old;
  full.rlim_cur = before.size() + 8;  // room for a few bytes of a line, not for a whole one
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  EXPECT_FALSE(store->Create(Vpc(), Item::object()).ok());
  EXPECT_FALSE(store->Modify(Vpc(), id, {{"name", "changed"}}).ok());
  EXPECT_FALSE(store->Delete(Vpc(), id).ok());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(ReadText(file), before) << "no half line left behind";
  auto items = All(*store, Vpc());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["name"], "web");
  EXPECT_EQ(items[0]["status"], "creating");
  ASSERT_TRUE(store->Modify(Vpc(), id, {{"name", "later"}}).ok()) << "the disk has room again";
  store.reset();
  EXPECT_EQ(All(*Open(file), Vpc())[0]["name"], "later");
}

// Every change is one appended line; the file is rewritten as one snapshot
// line now and then, and at every start.
TEST_F(StoreTest, TheJournalKeepsEveryChangeAndStaysCompact) {
  auto file = tmp_.path() / "state.json";
  std::vector<std::string> ids;
  size_t most_lines = 0;
  {
    auto store = Open(file);
    for (int i = 0; i < 3000; ++i) {
      auto item = store->Create(Vpc(), {{"name", std::to_string(i)}});
      ASSERT_TRUE(item.ok());
      ids.push_back(Id(Vpc(), *item));
      if (i % 2 == 1) {
        ASSERT_TRUE(store->Delete(Vpc(), ids[i - 1]).ok());
      }
      std::string text = ReadText(file);
      most_lines = std::max<size_t>(most_lines, std::count(text.begin(), text.end(), '\n'));
    }
    ASSERT_TRUE(store->Modify(Vpc(), ids.back(), {{"name", "last"}}).ok());
  }
  // 4,500 changes; a snapshot whenever they outnumber the items (3,000 at most).
  EXPECT_LE(most_lines, 3000u + 2);
  std::string text = ReadText(file);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  now_ += 10s;  // the deletes are done
  auto store = Open(file);
  auto items = All(*store, Vpc());
  ASSERT_EQ(items.size(), 1500u);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(Id(Vpc(), items[i]), ids[2 * i + 1]);
  EXPECT_EQ(items.back()["name"], "last");
  text = ReadText(file);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one snapshot line after a start";
}

TEST_F(StoreTest, ReadsJournalsWithATornLastLineAndOlderIndentedFiles) {
  const std::string vpc_a = R"({"item":{"vpcID":"vpc-a","name":"a"},"phase":"ready"})";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"snapshot and changes",
       R"({"items":{"net Vpc":[)" + vpc_a + "]}}\n" +
           R"({"put":"net Vpc","entry":{"item":{"vpcID":"vpc-b","name":"b"},"phase":"ready"}})" + "\n" +
           R"({"put":"net Vpc","entry":{"item":{"vpcID":"vpc-a","name":"a2"},"phase":"ready"}})" + "\n",
       {"a2", "b"}},
      {"a drop", R"({"items":{"net Vpc":[)" + vpc_a + "]}}\n" + R"({"drop":"net Vpc","id":"vpc-a"})" + "\n", {}},
      {"a torn last line", R"({"items":{"net Vpc":[)" + vpc_a + "]}}\n" + R"({"put":"net Vpc","ent)", {"a"}},
      {"indented, as written before the journal",
       "{\n\t\"items\": {\n\t\t\"net Vpc\": [\n\t\t\t" + vpc_a + "\n\t\t]\n\t}\n}\n", {"a"}},
      {"a change of a kind no longer there",
       R"({"items":{}})" "\n" R"({"put":"net Gone","entry":{}})" "\n", {}},
  };
  for (const Case& c : cases) {
    auto file = tmp_.path() / "journal.json";
    {
      std::ofstream(file) << c.text;
    }
    auto store = Open(file);
    ASSERT_NE(store, nullptr) << c.what;
    std::vector<std::string> names;
    for (const auto& item : All(*store, Vpc())) names.push_back(item["name"]);
    EXPECT_EQ(names, c.names) << c.what;
  }
  for (const char* bad : {R"({"items":{}})" "\n" "garbage\n" R"({"drop":"net Vpc","id":"x"})" "\n",
                                 R"({"items":{}})" "\n" R"({"items":{}})" "\n",
                                 R"({"drop":"net Vpc","id":"x"})" "\n",
                                 R"({"items":{}})" "\n" R"({"put":"net Vpc","entry":{"item":{},"phase":"ready"}})" "\n",
                                 R"({"items":{}})" "\n" R"({"drop":"net Vpc","id":7})" "\n"}) {
    auto file = tmp_.path() / "bad-journal.json";
    {
      std::ofstream(file) << bad;
    }
    EXPECT_FALSE(Store::Open(kinds_, {10s, file}).ok()) << bad;
  }
}

TEST_F(StoreTest, ClientTokensSurviveARestart) {
  auto file = tmp_.path() / "state.json";
  CreateToken token{"net CreateVpc", "t1", "digest-1"};
  std::string id;
  {
    auto store = Open(file);
    id = Id(Vpc(), *store->Create(Vpc(), {{"name", "a"}}, &token));
  }
  for (int restart = 0; restart < 2; ++restart) {  // from the journal, then from the snapshot
    auto store = Open(file);
    EXPECT_EQ(Id(Vpc(), *store->Create(Vpc(), {{"name", "a"}}, &token)), id);
    CreateToken other = token;
    other.request = "digest-2";
    EXPECT_FALSE(store->Create(Vpc(), {{"name", "b"}}, &other).ok());
    EXPECT_EQ(All(*store, Vpc()).size(), 1u);
  }
}

TEST_F(StoreTest, SeedFillsOnlyAnEmptyStore) {
  auto store = Open();
  ASSERT_TRUE(store->Seed(3).ok());
  for (const Kind& kind : kinds_.All()) EXPECT_EQ(All(*store, kind).size(), 3u) << kind.Key();
  EXPECT_EQ(All(*store, Vpc())[2]["status"], "running");
  ASSERT_TRUE(store->Seed(3).ok());
  EXPECT_EQ(All(*store, Vpc()).size(), 3u);
}

}  // namespace
}  // namespace qelvo::sandbox
