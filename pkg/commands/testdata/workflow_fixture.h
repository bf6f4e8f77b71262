// The fixture catalogue with what the workflow flags need: a paged list
// (demo DescribeItems gains pageSize) and a parameter that already uses a
// workflow flag's name (demo Plain's zone becomes dry-run).
#pragma once

#include <map>
#include <string>

#include "pkg/commands/testdata/fixture_catalogue.h"

namespace qelvo::commands::testing {

inline std::map<std::string, std::string> WorkflowFixtureFiles() {
  auto files = FixtureFiles();
  std::string& items = files["api/demo/GET#v1#items.json"];
  const std::string ratio = R"({"support_auto_recovery": "ratio")";
  items.insert(items.find(ratio), R"({"support_auto_recovery": "pageSize", "isRequir": "否", "paramType": "Integer", "describe": "每页条数", "example": "", "lowerObject": ""},
    )");
  std::string& plain = files["api/demo/GET#v1#plain.json"];
  plain.replace(plain.find("\"zone\""), 6, "\"dry-run\"");
  return files;
}

}  // namespace qelvo::commands::testing
