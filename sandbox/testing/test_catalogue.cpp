#include "sandbox/testing/test_catalogue.h"

#include <nlohmann/json.hpp>

namespace qelvo::sandbox::testing {
namespace {

using nlohmann::json;

json Row(const char* name, bool required, const char* type) {
  return {{"describe", std::string("the ") + name},
          {"example", ""},
          {"isRequir", required ? "是" : "否"},
          {"lowerObject", ""},
          {"paramType", type},
          {"support_auto_recovery", name}};
}

json Section(std::vector<json> rows) {
  json head = json::array({{{"support_auto_recovery", "参数"}}});
  return json::array({{{"table", {{"isRootNode", "是"}, {"title", ""}, {"thead", head}, {"tbody", rows}}}}});
}

std::string Document(const char* method, const char* uri, json query, json body,
                     const std::string& example_raw) {
  json doc = {{"cname", "demo"},          {"uri", uri},
              {"method", method},         {"queryParamExplain", std::move(query)},
              {"headerParamExplain", ""}, {"bodyParamExplain", std::move(body)},
              {"resParamExplain", json::array()}};
  // resExample goes in as raw text so an object keeps its layout.
  std::string text = doc.dump(2);
  text.pop_back();  // the closing brace
  return text + ",\n  \"resExample\": " + example_raw + "\n}\n";
}

constexpr const char* kIndex = R"({
  "demo": {
    "name": "Demo",
    "endpoint": "demo",
    "actions": {
      "ListItems": {"method": "GET", "uri": "/v4/demo/items"},
      "CreateItem": {"method": "POST", "uri": "/v4/demo/item/create", "endpoint": ""},
      "DeleteItem": {"method": "POST", "uri": "/v4/demo/item/delete", "endpoint": "demoeu"},
      "SearchItems": {"method": "GET", "uri": "/v4/demo/items/search"}
    }
  },
  "other": {
    "name": "Other",
    "endpoint": "demo",
    "actions": {
      "Ping": {"method": "GET", "uri": "/v4/other/ping"}
    }
  }
})";

}  // namespace

catalogue::FS TinyCatalogue() {
  return catalogue::FS::FromFiles({
      {"api/action.json", kIndex},
      {"api/demo/GET#v4#demo#items.json",
       Document("GET", "/v4/demo/items",
                Section({Row("regionID", true, "String"), Row("pageNo", false, "Integer")}), "",
                kListItemsExample)},
      {"api/demo/POST#v4#demo#item#create.json",
       Document("POST", "/v4/demo/item/create", "",
                Section({Row("regionID", true, "String"), Row("name", true, "String"),
                         Row("tags", false, "Array of Strings")}),
                "\"Returns the new item.\\nSee the console.\"")},
      {"api/demo/POST#v4#demo#item#delete.json",
       Document("POST", "/v4/demo/item/delete", "", "", "\"\"")},
      {"api/demo/GET#v4#demo#items#search.json",
       Document("GET", "/v4/demo/items/search", "", Section({Row("filter", true, "Object")}), "null")},
  });
}

}  // namespace qelvo::sandbox::testing
