#include "sandbox/testing/test_kinds.h"

#include <nlohmann/json.hpp>

namespace qelvo::sandbox::testing {
namespace {

using nlohmann::json;

// A list action's document, its example listing one item.
std::string ListDocument(const char* uri, const json& example) {
  return json{{"cname", "list"},          {"uri", uri},
              {"method", "GET"},          {"queryParamExplain", ""},
              {"headerParamExplain", ""}, {"bodyParamExplain", ""},
              {"resParamExplain", json::array()}, {"resExample", example}}
      .dump();
}

json Listing(const json& item) {
  return {{"statusCode", 800}, {"returnObj", {{"totalCount", 1}, {"results", json::array({item})}}}};
}

}  // namespace

catalogue::FS KindsCatalogue() {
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
  json vpc = {{"vpcID", "vpc-48md2fd9ui"}, {"name", "demo"}, {"status", "running"}};
  json peering = {{"peeringID", "vpcp-6v8darcptr"}, {"status", "running"}};
  json gateway = {{"gatewayID", "gw-1"}, {"name", "demo"}};
  return catalogue::FS::FromFiles({
      {"api/action.json", index.dump()},
      {"api/net/GET#vpc#list.json", ListDocument("/vpc/list", Listing(vpc))},
      {"api/net/GET#peering#list.json", ListDocument("/peering/list", Listing(peering))},
      {"api/net/GET#subnet#list.json", ListDocument("/subnet/list", "a list of subnets")},
      {"api/net/GET#gateway#list.json", ListDocument("/gateway/list", Listing(gateway))},
  });
}


}  // namespace qelvo::sandbox::testing
