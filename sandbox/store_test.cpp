#include "sandbox/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "sandbox/reply.h"
#include "sandbox/test_kinds.h"
#include "sandbox/test_tempdir.h"

namespace qelvo::sandbox {
namespace {

using namespace std::chrono_literals;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = Router::Build(testing::KindsCatalogue(), [](const std::string&) {});
    ASSERT_TRUE(router.ok());
    kinds_ = Kinds::Discover(*router);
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
  testing::TempDir tmp_;
};

TEST_F(StoreTest, StatusesSettleAfterTheDelay) {
  auto store = Open();
  auto item = store->Create(Vpc(), {{"name", "web"}});
  ASSERT_TRUE(item.ok());
  EXPECT_TRUE(std::regex_match(Id(Vpc(), *item), std::regex("vpc-[a-z0-9]{10}"))) << *item;
  EXPECT_NE(Id(Vpc(), *item), Vpc().item["vpcID"]);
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
    const auto* rejection = answer.error().As<Rejection>();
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
  for (const char* text : {"not json", "[]", R"({"items":[]})", R"({"items":{"net Vpc":{}}})",
                           R"({"items":{"net Vpc":[{"phase":"ready"}]}})",
                           R"({"items":{"net Vpc":[{"item":{},"phase":"gone"}]}})"}) {
    auto file = tmp_.path() / "bad.json";
    {
      std::ofstream(file) << text;
    }
    auto store = Store::Open(kinds_, {10s, file});
    ASSERT_FALSE(store.ok()) << text;
    EXPECT_EQ(store.error().message().rfind("cannot load state file " + file.string() + ": ", 0), 0u)
        << store.error().message();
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

// A change that cannot be written is not made.
TEST_F(StoreTest, AFailedWriteChangesNothing) {
  auto file = tmp_.path() / "state.json";
  auto store = Open(file);
  std::string id = Id(Vpc(), *store->Create(Vpc(), {{"name", "web"}}));
  // The file is written beside, then renamed: a directory in the way of the
  // temporary file fails every write, whoever runs the test.
  std::filesystem::create_directory(tmp_.path() / "state.json.tmp");
  EXPECT_FALSE(store->Create(Vpc(), Item::object()).ok());
  EXPECT_FALSE(store->Modify(Vpc(), id, {{"name", "changed"}}).ok());
  EXPECT_FALSE(store->Delete(Vpc(), id).ok());
  auto items = All(*store, Vpc());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["name"], "web");
  EXPECT_EQ(items[0]["status"], "creating");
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
