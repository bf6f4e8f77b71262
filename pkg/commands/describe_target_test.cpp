/*
 * Checks describeTargetFor against one product whose action names cover several cases: exact
 * kinds, a longer kind sharing a prefix, kinds with no describe action, names missing a word
 * boundary, and prefixes the lookup does not handle. It also checks which HTTP methods count as
 * changing state.
 */
#include "pkg/commands/describe_target.h"

#include <gtest/gtest.h>

namespace qelvo::commands {
namespace {

// A product with these actions (sorted, as a table holds them); names
// starting with Describe are read with GET, the rest with POST.
ProductSummary Product(std::vector<std::string_view> names) {
  ProductSummary product;
  product.Code = "net";
  // Sorting gives the order a built table has, which name lookups on the product rely on.
  std::sort(names.begin(), names.end());
  for (std::string_view name : names) {
    ActionSummary a;
    a.Name = name;
    // Only Describe names are GET, so every other action here passes changesState.
    a.Method = name.starts_with("Describe") ? "GET" : "POST";
    a.DocParsed = true;
    product.MutableActions().push_back(a);
  }
  return product;
}

TEST(DescribeTargetTest, FindsTheKindByItsActionNames) {
  // Both Vpc and VpcPeering have Create actions, so ModifyVpcPeeringAttribute must pick the longer
  // kind. UpdateVpcName still resolves to Vpc because VpcName is not a Create kind.
  ProductSummary net = Product({"CreateVpc", "DeleteVpc", "DescribeVpcAttribute", "DescribeVpcs", "ModifyVpcAttribute",
                                "UpdateVpcName", "CreateVpcPeering", "DescribeVpcPeeringAttribute",
                                "ModifyVpcPeeringAttribute", "CreateSubnet", "DeleteSubnet", "ModifyVpcx",
                                "AssociateVpc", "StartVpc"});
  struct Case {
    std::string_view action;
    std::string describe;  // empty: none
    std::string id;
    bool deletes;
  } cases[] = {
      {"CreateVpc", "DescribeVpcAttribute", "vpcID", false},
      {"DeleteVpc", "DescribeVpcAttribute", "vpcID", true},
      {"ModifyVpcAttribute", "DescribeVpcAttribute", "vpcID", false},
      {"UpdateVpcName", "DescribeVpcAttribute", "vpcID", false},
      {"CreateVpcPeering", "DescribeVpcPeeringAttribute", "vpcPeeringID", false},
      {"ModifyVpcPeeringAttribute", "DescribeVpcPeeringAttribute", "vpcPeeringID", false},
      {"CreateSubnet", "", "", false},  // nothing describes a subnet
      {"DeleteSubnet", "", "", false},
      {"ModifyVpcx", "", "", false},  // no word boundary after Vpc
      {"AssociateVpc", "", "", false},
      {"StartVpc", "", "", false},
      {"DescribeVpcs", "", "", false},  // read-only: nothing to wait on
  };
  for (const auto& c : cases) {
    // Every case names an action of the product, so the found pointer is dereferenced directly.
    auto target = describeTargetFor(net, *net.FindAction(c.action));
    if (c.describe.empty()) {
      EXPECT_FALSE(target.has_value()) << c.action;
      continue;
    }
    ASSERT_TRUE(target.has_value()) << c.action;
    EXPECT_EQ(target->describe, c.describe) << c.action;
    EXPECT_EQ(target->idParam, c.id) << c.action;
    EXPECT_EQ(target->deletes, c.deletes) << c.action;
  }
}

TEST(DescribeTargetTest, EveryMethodButGetAndHeadChangesState) {
  // DELETE counts as changing like POST, PUT and PATCH, even for a Delete action that does not
  // change the describe lookup.
  for (auto [method, changes] : {std::pair{"GET", false}, {"HEAD", false}, {"POST", true}, {"PUT", true},
                                 {"DELETE", true}, {"PATCH", true}}) {
    ActionSummary a;
    a.Method = method;
    EXPECT_EQ(changesState(a), changes) << method;
  }
}

}  // namespace
}  // namespace qelvo::commands
