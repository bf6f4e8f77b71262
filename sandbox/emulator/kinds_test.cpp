/*
 * Builds a router from a test catalogue and derives kinds from it. It then checks which kinds are
 * found and which role each action takes, including actions that must stay outside every kind.
 */
#include "sandbox/emulator/kinds.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sandbox/gateway/gateway.h"
#include "sandbox/testing/test_kinds.h"

namespace qelvo::sandbox {
namespace {

using nlohmann::json;

class KindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = Router::Build(testing::KindsCatalogue(), [](const std::string&) {});
    ASSERT_TRUE(router.ok()) << router.error().message();
    // Move assignment carries the vector's buffer along, so the KindAction pointers into it stay
    // valid.
    kinds_ = KindsOf(*router);
    router_ = std::make_unique<Router>(std::move(*router));
  }
  std::unique_ptr<Router> router_;
  Kinds kinds_;
};

TEST_F(KindsTest, KindsComeFromCreateAndAListWithAnIdMember) {
  std::vector<std::string> found;
  for (const Kind& kind : kinds_.All()) found.push_back(kind.Key() + " " + kind.id_field);
  // The expected order also checks All()'s sort: within product net, Gateway comes before Vpc.
  EXPECT_EQ(found, (std::vector<std::string>{"net Gateway gatewayID", "net Vpc vpcID"}));
  // Index 1 is Vpc by that same order; its template is the first listed item of the Vpc list
  // example.
  const Kind& vpc = kinds_.All()[1];
  EXPECT_EQ(json(*vpc.item), (json{{"vpcID", "vpc-48md2fd9ui"}, {"name", "demo"}, {"status", "running"}}));
}

TEST_F(KindsTest, ActionsTakeTheirRoles) {
  struct Case {
    const char* product;
    const char* action;
    const char* kind;  // nullptr: outside every kind
    Role role;
  };
  // A null kind means Find must return nullptr; the role in those rows is never read.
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
  for (const Case& c : cases) {
    const KindAction* got = kinds_.Find(c.product, c.action);
    if (c.kind == nullptr) {
      EXPECT_EQ(got, nullptr) << c.action;
      continue;
    }
    // ASSERT stops this test rather than dereferencing a null result below.
    ASSERT_NE(got, nullptr) << c.action;
    // name is a std::string, so comparing it with the C string checks content, not pointers.
    EXPECT_EQ(got->kind->name, c.kind) << c.action;
    EXPECT_EQ(got->role, c.role) << c.action;
  }
}

}  // namespace
}  // namespace qelvo::sandbox
