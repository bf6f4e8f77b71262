/*
 * Checks Router::Build against the small test catalogue. It covers lookups with their required
 * parameters and examples, the warning for an action without a document, failures to read or
 * decode the index, and ServiceOfHost on good and bad hosts.
 */
#include "sandbox/gateway/router.h"

#include <gtest/gtest.h>

#include "sandbox/gateway/reply.h"
#include "sandbox/testing/test_catalogue.h"

namespace qelvo::sandbox {
namespace {

TEST(Router, ReadsActionsAndTheirRequiredParameters) {
  std::vector<std::string> warnings;
  auto router = Router::Build(testing::TinyCatalogue(),
                              [&](const std::string& line) { warnings.push_back(line); });
  ASSERT_TRUE(router.ok()) << router.error().message();
  // The codes come out in map order, so the list is sorted.
  EXPECT_EQ(router->ServiceCodes(), (std::vector<std::string>{"demo", "demoeu"}));

  auto list = router->Find("demo", "GET", "/v4/demo/items");
  ASSERT_TRUE(list.ok());
  EXPECT_EQ((*list)->action, "ListItems");
  EXPECT_EQ((*list)->required_query, std::vector<std::string>{"regionID"});
  EXPECT_TRUE((*list)->required_body.empty());
  EXPECT_EQ((*list)->example, testing::kListItemsExample);

  auto create = router->Find("demo", "POST", "/v4/demo/item/create");
  ASSERT_TRUE(create.ok());
  EXPECT_EQ((*create)->required_body, (std::vector<std::string>{"regionID", "name"}));
  // The document's example is not a JSON object, so the route keeps "".
  EXPECT_EQ((*create)->example, "");  // prose is no JSON object

  // Ping has no document: it routes, unchecked, and the start-up says so.
  auto ping = router->Find("demo", "GET", "/v4/other/ping");
  ASSERT_TRUE(ping.ok());
  EXPECT_EQ((*ping)->product, "other");
  // Only Ping lacks a document, so exactly one warning is expected.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("other Ping"), std::string::npos) << warnings[0];
}

TEST(Router, RefusesAnUnreadableIndex) {
  // An empty file set makes the read of the index fail.
  auto none = Router::Build(catalogue::FS::FromFiles({}), [](const std::string&) {});
  ASSERT_FALSE(none.ok());
  // rfind at position 0 returning 0 is a starts-with check on the message prefix.
  EXPECT_EQ(none.error().message().rfind("cannot read api/action.json: ", 0), 0u);

  // "[1]" is valid JSON, but it does not decode as an action index.
  auto bad = Router::Build(catalogue::FS::FromFiles({{"api/action.json", "[1]"}}),
                           [](const std::string&) {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message().rfind("cannot decode api/action.json: ", 0), 0u);
}

TEST(ServiceOfHost, TakesThePartBeforeGlobal) {
  struct Case {
    const char* host;
    const char* service;  // nullptr: refused
  } cases[] = {
      {"ecs-global.localhost:8443", "ecs"},
      {"ecs-global.localhost", "ecs"},
      {"crs-v2-global.api.example", "crs-v2"},
      {"localhost:8443", nullptr},
      {"-global.localhost", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto service = ServiceOfHost(c.host);
    if (c.service) {
      ASSERT_TRUE(service.ok()) << c.host;
      EXPECT_EQ(*service, c.service);
    } else {
      ASSERT_FALSE(service.ok()) << c.host;
      // Every refused host carries a Rejection with status 404.
      EXPECT_EQ(service.error().As<Rejection>()->status, 404);
    }
  }
}

}  // namespace
}  // namespace qelvo::sandbox
