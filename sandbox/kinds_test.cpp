/*
 * Tests kind discovery and the roles it gives actions, using a small catalogue built in memory
 * rather than the embedded one. KindsCatalogue writes an action index for two products, plus one
 * list document per list action whose response example is either a one-item listing or prose. The
 * fixture builds a Router from those files, runs Kinds::Discover on it, and keeps the router alive
 * for each test. One test checks which kinds appear and the item each keeps. The other walks a
 * table of actions and checks the kind and role Find reports, or that it reports none.
 */
#include "sandbox/kinds.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qelvo::sandbox {
namespace {

using nlohmann::json;

// A list action's document, its example listing one item.
std::string ListDocument(const char* uri, const json& example) {
  // Only the uri and the response example vary between list documents; the explain fields are left
  // empty, so only the uri and the example differ from one list document to another.
  return json{{"cname", "list"},          {"uri", uri},
              {"method", "GET"},          {"queryParamExplain", ""},
              {"headerParamExplain", ""}, {"bodyParamExplain", ""},
              {"resParamExplain", json::array()}, {"resExample", example}}
      .dump();
}

// Wraps one item as the sole entry of "results" with a totalCount of 1; the status code is written
// as given.
json Listing(const json& item) {
  return {{"statusCode", 800}, {"returnObj", {{"totalCount", 1}, {"results", json::array({item})}}}};
}

// product net:
//   Vpc:        Create, Describe…s, Describe…Attribute, Delete, Modify…, and
//               RebootVpc, which fits no role
//   VpcPeering: its list's items name "peeringID", not "vpcPeeringID": no kind,
//               and ModifyVpcPeeringAttribute is not taken for Vpc
//   Subnet:     its list example is prose: no kind
//   Gateway:    Create, List…s, Describe<X> (one item), Update…
// product store:
//   Bucket:     no list action: no kind
catalogue::FS KindsCatalogue() {
  // Maps each product code to its name, endpoint and actions, each action keyed by name with its
  // method and uri; store has no list action.
  json index = {
      {"net",
       {{"name", "Net"},
        {"endpoint", "net"},
        {"actions",
         {{"CreateVpc", {{"method", "POST"}, {"uri", "/vpc/create"}}},
          {"DescribeVpcs", {{"method", "GET"}, {"uri", "/vpc/list"}}},
          {"DescribeVpcAttribute", {{"method", "GET"}, {"uri", "/vpc/show"}}},
          {"DeleteVpc", {{"method", "POST"}, {"uri", "/vpc/delete"}}},
          {"ModifyVpcAttribute", {{"method", "POST"}, {"uri", "/vpc/update"}}},
          {"RebootVpc", {{"method", "POST"}, {"uri", "/vpc/reboot"}}},
          {"CreateVpcPeering", {{"method", "POST"}, {"uri", "/peering/create"}}},
          {"DescribeVpcPeerings", {{"method", "GET"}, {"uri", "/peering/list"}}},
          {"ModifyVpcPeeringAttribute", {{"method", "POST"}, {"uri", "/peering/update"}}},
          {"CreateSubnet", {{"method", "POST"}, {"uri", "/subnet/create"}}},
          {"DescribeSubnets", {{"method", "GET"}, {"uri", "/subnet/list"}}},
          {"CreateGateway", {{"method", "POST"}, {"uri", "/gateway/create"}}},
          {"ListGateways", {{"method", "GET"}, {"uri", "/gateway/list"}}},
          {"DescribeGateway", {{"method", "GET"}, {"uri", "/gateway/show"}}},
          {"UpdateGatewayConfig", {{"method", "POST"}, {"uri", "/gateway/config"}}}}}}},
      {"store",
       {{"name", "Store"},
        {"endpoint", "store"},
        {"actions",
         {{"CreateBucket", {{"method", "POST"}, {"uri", "/bucket/create"}}},
          {"DescribeBucketAttribute", {{"method", "GET"}, {"uri", "/bucket/show"}}}}}}}};
  // Each item's id member decides its kind: vpcID fits Vpc, while peeringID does not match
  // VpcPeering, so peering yields no kind.
  json vpc = {{"vpcID", "vpc-48md2fd9ui"}, {"name", "demo"}, {"status", "running"}};
  json peering = {{"peeringID", "vpcp-6v8darcptr"}, {"status", "running"}};
  json gateway = {{"gatewayID", "gw-1"}, {"name", "demo"}};
  // Document paths follow api/<product>/<METHOD><uri with each / as #>.json, so GET /vpc/list
  // becomes api/net/GET#vpc#list.json; subnet's example is a plain string, not a listing.
  return catalogue::FS::FromFiles({
      {"api/action.json", index.dump()},
      {"api/net/GET#vpc#list.json", ListDocument("/vpc/list", Listing(vpc))},
      {"api/net/GET#peering#list.json", ListDocument("/peering/list", Listing(peering))},
      {"api/net/GET#subnet#list.json", ListDocument("/subnet/list", "a list of subnets")},
      {"api/net/GET#gateway#list.json", ListDocument("/gateway/list", Listing(gateway))},
  });
}

class KindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line sink discards whatever Build reports, keeping test output quiet.
    auto router = Router::Build(KindsCatalogue(), [](const std::string&) {});
    // An ASSERT failure in SetUp ends the test before its body runs.
    ASSERT_TRUE(router.ok()) << router.error().message();
    // Discovery runs on the built router before it is moved into router_.
    kinds_ = Kinds::Discover(*router);
    router_ = std::make_unique<Router>(std::move(*router));
  }
  std::unique_ptr<Router> router_;
  Kinds kinds_;
};

// Only Gateway and Vpc pass both tests: a Create action and a list whose item has an <x>ID member.
TEST_F(KindsTest, KindsComeFromCreateAndAListWithAnIdMember) {
  std::vector<std::string> found;
  // Key() is expected to give "<product> <Kind>", so each entry reads like "net Vpc vpcID".
  for (const Kind& kind : kinds_.All()) found.push_back(kind.Key() + " " + kind.id_field);
  EXPECT_EQ(found, (std::vector<std::string>{"net Gateway gatewayID", "net Vpc vpcID"}));
  // Index 1 depends on the order asserted just above, which puts Gateway first.
  const Kind& vpc = kinds_.All()[1];
  // The kind keeps the listing's single item field for field.
  EXPECT_EQ(json(vpc.item), (json{{"vpcID", "vpc-48md2fd9ui"}, {"name", "demo"}, {"status", "running"}}));
}

TEST_F(KindsTest, ActionsTakeTheirRoles) {
  struct Case {
    const char* product;
    const char* action;
    const char* kind;  // nullptr: outside every kind
    // Not checked for rows whose kind is nullptr.
    Role role;
  };
  const Case cases[] = {
      {"net", "CreateVpc", "Vpc", Role::kCreate},
      {"net", "DescribeVpcs", "Vpc", Role::kList},
      {"net", "DescribeVpcAttribute", "Vpc", Role::kShow},
      {"net", "ModifyVpcAttribute", "Vpc", Role::kModify},
      {"net", "DeleteVpc", "Vpc", Role::kDelete},
      {"net", "CreateGateway", "Gateway", Role::kCreate},
      {"net", "ListGateways", "Gateway", Role::kList},
      {"net", "DescribeGateway", "Gateway", Role::kShow},
      {"net", "UpdateGatewayConfig", "Gateway", Role::kModify},
      {"net", "RebootVpc", nullptr, Role::kCreate},                  // fits no role
      {"net", "ModifyVpcPeeringAttribute", nullptr, Role::kCreate},  // VpcPeering, not Vpc
      {"net", "CreateVpcPeering", nullptr, Role::kCreate},           // no <x>ID in its items
      {"net", "CreateSubnet", nullptr, Role::kCreate},               // its list example is prose
      {"store", "CreateBucket", nullptr, Role::kCreate},             // no list action
      {"store", "DescribeVpcs", nullptr, Role::kCreate},             // another product's name
  };
  // Rows with a null kind require Find to return null; for the others, ASSERT_NE stops at the
  // first action not found, before its kind or role is read.
  for (const Case& c : cases) {
    const KindAction* got = kinds_.Find(c.product, c.action);
    if (c.kind == nullptr) {
      EXPECT_EQ(got, nullptr) << c.action;
      continue;
    }
    ASSERT_NE(got, nullptr) << c.action;
    EXPECT_EQ(got->kind->name, c.kind) << c.action;
    EXPECT_EQ(got->role, c.role) << c.action;
  }
}

}  // namespace
}  // namespace qelvo::sandbox
