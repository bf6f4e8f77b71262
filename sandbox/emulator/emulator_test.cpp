/*
 * Drives the emulator through the test catalogue's routes and checks list paging, filtering, the
 * members create keeps for itself, client tokens and refusals. The fixture builds a Router from
 * the catalogue and opens an Emulator over the kinds taken from it, so RouteOf and the emulator
 * see the same actions. Call turns a route into an EmulatorRequest and a non-200 reply back into a
 * Refusal error. Answer parses a successful reply as JSON. SetUp runs before each test, so each
 * test starts from a store of its own.
 */
#include "sandbox/emulator/emulator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sandbox/emulator/refusal.h"
#include "sandbox/gateway/gateway.h"
#include "sandbox/gateway/reply.h"
#include "sandbox/testing/test_kinds.h"

namespace qelvo::sandbox {
namespace {

using nlohmann::json;

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = Router::Build(testing::KindsCatalogue(), [](const std::string&) {});
    ASSERT_TRUE(router.ok());
    router_ = std::make_unique<Router>(std::move(*router));
    auto emulator = Emulator::Open(KindsOf(*router_), {std::chrono::milliseconds(0), {}});
    ASSERT_TRUE(emulator.ok());
    emulator_ = std::move(*emulator);
  }

  const Route& RouteOf(const char* method, const char* path) {
    // Both dereferences are unchecked, so only paths the catalogue has under the product "net" may
    // be passed.
    return **router_->Find("net", method, path);
  }

  // The emulator's answer to route: its text, or an error with its Refusal.
  std::optional<Result<std::string>> Call(const Route& route, const QueryPairs& query, const json& body) {
    // An empty route example falls back to a default success body carrying requestId "req-1". A
    // null body is sent as "", which ParseBody takes as no body.
    EmulatorRequest request{route.product, route.action,
                            route.example.empty() ? DefaultSuccessBody("req-1") : route.example, query,
                            body.is_null() ? "" : body.dump(), "req-1"};
    auto reply = emulator_->Answer(request);
    if (!reply) return std::nullopt;
    // Rebuilding the refusal from status and code lets tests read it with As<Refusal>, the same
    // way as an error coming from the store.
    if (reply->status != 200) return Result<std::string>(Refuse(reply->status, reply->code, reply->body));
    return Result<std::string>(reply->body);
  }

  // The answer as JSON; null when the emulator leaves the action alone.
  json Answer(const char* method, const char* path, const QueryPairs& query, const json& body = nullptr) {
    auto answer = Call(RouteOf(method, path), query, body);
    if (!answer) return nullptr;
    EXPECT_TRUE(answer->ok()) << answer->error().message();
    // A failed answer records a test failure and yields null JSON, so the case goes on to its
    // later checks.
    return answer->ok() ? json::parse(**answer) : json();
  }

  std::unique_ptr<Router> router_;
  std::unique_ptr<Emulator> emulator_;
};

TEST_F(EmulatorTest, ListPagesAndCounts) {
  ASSERT_TRUE(emulator_->store().Seed(12).ok());
  struct Case {
    QueryPairs query;
    size_t current, total_page;
  };
  // With 12 items and no pageSize, pages hold 10 items: page 2 starts at 10 and holds 2, and page
  // 3 starts at min(12, 20) = 12 and holds none. A huge pageNo has pageNo - 1 above 12 / 10 = 1,
  // so it starts at 12 without multiplying. "-5" and "abc" fail from_chars and fall back to the
  // default. pageSize 5 with page 3 covers items 10 to 12 of ceil(12/5) = 3 pages. 51 is capped at
  // 50, so all 12 fit on one page.
  const Case cases[] = {
      {{}, 10, 2},
      {{{"pageNo", "2"}}, 2, 2},
      {{{"pageNo", "3"}}, 0, 2},
      {{{"pageNo", "18446744073709551615"}}, 0, 2},  // no wrap-around
      {{{"pageNo", "0"}}, 10, 2},                    // not positive: the default
      {{{"pageSize", "abc"}}, 10, 2},
      {{{"pageSize", "-5"}}, 10, 2},
      {{{"pageSize", "5"}, {"pageNo", "3"}}, 2, 3},
      {{{"pageSize", "51"}}, 12, 1},
  };
  for (const Case& c : cases) {
    json got = Answer("GET", "/vpc/list", c.query);
    EXPECT_EQ(got["returnObj"]["results"].size(), c.current) << ::testing::PrintToString(c.query);
    EXPECT_EQ(got["returnObj"]["currentCount"], c.current);
    EXPECT_EQ(got["returnObj"]["totalCount"], 12);
    EXPECT_EQ(got["returnObj"]["totalPage"], c.total_page);
    EXPECT_EQ(got["statusCode"], 800);  // the example's envelope
  }
}

TEST_F(EmulatorTest, ListFiltersOnMembersThatNameItemMembers) {
  json a = Answer("POST", "/vpc/create", {}, {{"name", "a"}});
  // This create sends name in the query, not the body, so the filter below is also run over
  // members that came from a query.
  Answer("POST", "/vpc/create", {{"name", "b"}});
  std::string id = a["returnObj"]["vpcID"];
  auto names = [&](const QueryPairs& query) {
    std::vector<std::string> got;
    json listed = Answer("GET", "/vpc/list", query);
    for (const auto& item : listed["returnObj"]["results"]) got.push_back(item["name"]);
    return got;
  };
  EXPECT_EQ(names({{"vpcID", id}}), std::vector<std::string>{"a"});
  EXPECT_EQ(names({{"name", "b"}}), std::vector<std::string>{"b"});
  // A member the item lacks is not compared, and one it has must equal the request's value as
  // text. Both items pass, so neither member rules either of them out.
  EXPECT_EQ(names({{"status", "running"}, {"regionID", "r1"}}), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(names({{"status", "creating"}}), std::vector<std::string>{});
}

TEST_F(EmulatorTest, CreateKeepsItsOwnIdStatusAndTime) {
  json created = Answer("POST", "/vpc/create", {},
                        {{"vpcID", "vpc-mine"}, {"status", "broken"}, {"createTime", "never"}, {"name", "web"},
                         {"colour", "blue"}});
  std::string id = created["returnObj"]["vpcID"];
  EXPECT_NE(id, "vpc-mine");
  // The sent vpcID is dropped as one of the emulator's own members. returnObj holds only the id
  // the store made up.
  EXPECT_EQ(created["returnObj"], (json{{"vpcID", id}}));
  EXPECT_EQ(created["requestId"], "req-1");
  json shown = Answer("GET", "/vpc/show", {{"vpcID", id}});
  EXPECT_EQ(shown["returnObj"]["status"], "running");
  // status and createTime also belong to the emulator, so the sent "broken" and "never" give way
  // to the store's own values.
  EXPECT_NE(shown["returnObj"]["createTime"], "never");
  EXPECT_EQ(shown["returnObj"]["name"], "web");
  EXPECT_FALSE(shown["returnObj"].contains("colour"));  // the template has no such member
}

TEST_F(EmulatorTest, ARepeatedClientTokenAnswersTheFirstItem) {
  auto create = [&](const QueryPairs& query, const json& body) {
    return Call(RouteOf("POST", "/vpc/create"), query, body);
  };
  auto id_of = [](const std::optional<Result<std::string>>& answer) {
    return json::parse(**answer)["returnObj"]["vpcID"].get<std::string>();
  };
  auto first = create({}, {{"clientToken", "t1"}, {"name", "a"}, {"ports", {80}}});
  ASSERT_TRUE(first && first->ok());
  std::string id = id_of(first);
  struct Case {
    const char* what;
    QueryPairs query;
    json body;
    bool same;
  };
  const Case cases[] = {
      {"same members", {}, {{"clientToken", "t1"}, {"name", "a"}, {"ports", {80}}}, true},
      {"other order, token in the query", {{"clientToken", "t1"}}, {{"ports", {80}}, {"name", "a"}}, true},
      {"other token", {}, {{"clientToken", "t2"}, {"name", "a"}, {"ports", {80}}}, false},
      {"no token", {}, {{"name", "a"}, {"ports", {80}}}, false},
  };
  for (const Case& c : cases) {
    auto again = create(c.query, c.body);
    ASSERT_TRUE(again && again->ok()) << c.what;
    EXPECT_EQ(id_of(again) == id, c.same) << c.what;
  }
  json listed = Answer("GET", "/vpc/list", {});
  // Each distinct token, and the create without one, made one item; the two repeats of t1 made
  // none.
  EXPECT_EQ(listed["returnObj"]["totalCount"], 3) << "t1 made one item, t2 and no token one each";

  // Same token with a changed name, or with one member more, gives a different digest and is
  // refused with status 400.
  for (const json& other : {json{{"clientToken", "t1"}, {"name", "b"}, {"ports", {80}}},
                            json{{"clientToken", "t1"}, {"name", "a"}, {"ports", {80}}, {"cidr", "10.0.0.0/8"}}}) {
    auto refused = create({}, other);
    ASSERT_TRUE(refused && !refused->ok()) << other;
    const Refusal* refusal = refused->error().As<Refusal>();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->status, 400);
    EXPECT_EQ(refusal->code, "IdempotentParameterMismatch");
    EXPECT_NE(refused->error().message().find("\"t1\""), std::string::npos) << refused->error().message();
  }

  // Once the item is gone the token still names it, and makes nothing new.
  ASSERT_TRUE(Answer("POST", "/vpc/delete", {{"vpcID", id}}).is_object());
  auto after = create({}, {{"clientToken", "t1"}, {"name", "a"}, {"ports", {80}}});
  ASSERT_TRUE(after && after->ok());
  EXPECT_EQ(id_of(after), id);
  // The repeat after the delete made nothing, so only the t2 item and the tokenless one remain.
  EXPECT_EQ(Answer("GET", "/vpc/list", {})["returnObj"]["totalCount"], 2);
}

TEST_F(EmulatorTest, ActionsOutsideKindsOrWithoutAnIdAreLeftAlone) {
  // reboot is no kind's action, and the subnet list belongs to no kind either, so both come back
  // null.
  EXPECT_TRUE(Answer("POST", "/vpc/reboot", {{"vpcID", "vpc-1"}}).is_null());
  EXPECT_TRUE(Answer("GET", "/subnet/list", {}).is_null());
  // show has a kind but no vpcID in its members, so IdOf finds no id and Answer returns nullopt.
  EXPECT_TRUE(Answer("GET", "/vpc/show", {{"name", "x"}}).is_null());
  auto missing = Call(RouteOf("GET", "/vpc/show"), {{"vpcID", "vpc-none"}}, nullptr);
  ASSERT_TRUE(missing.has_value());
  ASSERT_FALSE(missing->ok());
  EXPECT_EQ(missing->error().As<Refusal>()->status, 404);
}

TEST_F(EmulatorTest, ABodyThatIsNoJsonObjectIsRefusedOnItsOwn) {
  // The gateway refuses these first; the emulator holds without it.
  const Route& create = RouteOf("POST", "/vpc/create");
  // An array, a truncated object and 600 levels of nesting: the last is over kMaxRequestDepth
  // (512), so it is refused before any parser sees it.
  for (std::string body : {std::string("[1]"), std::string("{\"name\":"), std::string(600, '[') + std::string(600, ']')}) {
    auto reply = emulator_->Answer({create.product, create.action, create.example, {}, body, "req-1"});
    ASSERT_TRUE(reply.has_value()) << body.substr(0, 20);
    EXPECT_EQ(reply->status, 400) << body.substr(0, 20);
    EXPECT_EQ(reply->code, "InvalidBody");
  }
  // No refused body created an item.
  EXPECT_EQ(Answer("GET", "/vpc/list", {})["returnObj"]["totalCount"], 0);
}

}  // namespace
}  // namespace qelvo::sandbox
