// A tiny catalogue for the sandbox's tests, in the layout of the real one.
//
//   product demo (service "demo"):
//     ListItems   GET  /v4/demo/items          query: regionID (required), pageNo
//                                              example: {"statusCode":800,"returnObj":{"items":[]}}
//     CreateItem  POST /v4/demo/item/create    body: regionID, name (required), tags
//                                              example: prose, not JSON
//     DeleteItem  POST /v4/demo/item/delete    own service "demoeu"; no parameters
//     SearchItems GET  /v4/demo/items/search   body: filter (required)
//   product other (shares service "demo"):
//     Ping        GET  /v4/other/ping          no API document at all
#pragma once

#include "pkg/catalogue/fs.h"

namespace qelvo::sandbox::testing {

inline constexpr const char* kListItemsExample = R"({
  "statusCode": 800,
  "returnObj": {"items": []}
})";

catalogue::FS TinyCatalogue();

}  // namespace qelvo::sandbox::testing
