// A small catalogue with the cases the shipped one lacks or holds only once:
// a document that fails to parse, a product without a display name, nested
// members three levels deep, back quotes in a usage text, one action name
// under two products, a document whose method differs from the index.
#pragma once

#include <map>
#include <string>

namespace qelvo::commands::testing {

// Builds a fresh map from file path to file content on every call, so WorkflowFixtureFiles can
// edit its own copy. The index sits at api/action.json. Each document's name is api/<product
// code>/<method> followed by its uri with every slash written as "#", as in
// POST#v1#item#create.json for /v1/item/create. WorkflowFixtureFiles looks up the text
// {"support_auto_recovery": "ratio" and the quoted "zone" verbatim. Changing either entry here
// without changing it there leaves find without a match.
inline std::map<std::string, std::string> FixtureFiles() {
  // Cases held by the data: blank has an empty display name and a whitespace-only example.
  // DescribeItems' example is a JSON object rather than a string, and other's example is plain
  // text. CreateItem overrides its product endpoint in the index and its document says PUT where
  // the index says POST. Broken's document has only a numeric cname. Plain has an empty cname and
  // one optional parameter. DescribeItems and CreateItem between them use every scalar type KindOf
  // knows, and CreateItem also uses two complex ones. Its later tables, which lack isRootNode,
  // hold the members named by lowerObject: tags, then tag (key, meta), then meta (owner), then
  // owner (id).
  return {
      {"api/action.json", R"({
  "blank": {"name": "", "endpoint": "blank-svc", "actions": {
    "ListThings": {"method": "GET", "uri": "/v1/things"}}},
  "demo": {"name": "演示服务", "endpoint": "demo", "actions": {
    "DescribeItems": {"method": "GET", "uri": "/v1/items"},
    "CreateItem": {"method": "POST", "uri": "/v1/item/create", "endpoint": "demo-special"},
    "Broken": {"method": "POST", "uri": "/v1/broken"},
    "Plain": {"method": "GET", "uri": "/v1/plain"}}},
  "other": {"name": "其他", "endpoint": "other", "actions": {
    "DescribeItems": {"method": "GET", "uri": "/v2/items"}}}
})"},
      {"api/blank/GET#v1#things.json", R"({"cname": "列出", "uri": "/v1/things", "method": "GET",
  "queryParamExplain": "", "headerParamExplain": "", "bodyParamExplain": "",
  "resParamExplain": [], "resExample": "   \n  "})"},
      {"api/demo/GET#v1#items.json", R"({"cname": "查询条目", "uri": "/v1/items", "method": "GET",
  "queryParamExplain": [{"table": {"isRootNode": "是", "title": "q", "thead": [], "tbody": [
    {"support_auto_recovery": "regionID", "isRequir": "是", "paramType": "String", "describe": "资源池ID", "example": "cn-1", "lowerObject": ""},
    {"support_auto_recovery": "pageNo", "isRequir": "否", "paramType": "Integer", "describe": "页码", "example": "", "lowerObject": ""},
    {"support_auto_recovery": "ratio", "isRequir": "否", "paramType": "Float", "describe": "比例", "example": "", "lowerObject": ""},
    {"support_auto_recovery": "detail", "isRequir": "否", "paramType": "Boolean", "describe": "详情", "example": "", "lowerObject": ""},
    {"support_auto_recovery": "filter", "isRequir": "否", "paramType": "Object", "describe": "过滤", "example": "", "lowerObject": ""}]}}],
  "headerParamExplain": "", "bodyParamExplain": "", "resParamExplain": [],
  "resExample": {
    "statusCode": 800,
    "returnObj": {
      "items": []
    }
  }})"},
      {"api/demo/POST#v1#item#create.json", R"({"cname": "创建条目", "uri": "/v1/item/create", "method": "PUT",
  "queryParamExplain": [{"table": {"isRootNode": "是", "title": "q", "thead": [], "tbody": [
    {"support_auto_recovery": "regionID", "isRequir": "是", "paramType": "String", "describe": "资源池ID", "example": "", "lowerObject": ""}]}}],
  "headerParamExplain": "",
  "bodyParamExplain": [
    {"table": {"isRootNode": "是", "title": "b", "thead": [], "tbody": [
      {"support_auto_recovery": "name", "isRequir": "是", "paramType": "String", "describe": "名称\n第二行", "example": "item-1", "lowerObject": ""},
      {"support_auto_recovery": "count", "isRequir": "否", "paramType": "Long", "describe": "数量", "example": "", "lowerObject": ""},
      {"support_auto_recovery": "size", "isRequir": "否", "paramType": "Double", "describe": "容量，单位见`sizeGB`", "example": "", "lowerObject": ""},
      {"support_auto_recovery": "enabled", "isRequir": "否", "paramType": "Boolean", "describe": "启用", "example": "", "lowerObject": ""},
      {"support_auto_recovery": "tags", "isRequir": "是", "paramType": "Array of Objects", "describe": "标签", "example": "", "lowerObject": "tag"},
      {"support_auto_recovery": "labels", "isRequir": "否", "paramType": "Map of String", "describe": "标记", "example": "{\"a\":\"b\"}", "lowerObject": ""}]}},
    {"table": {"title": "表 tag", "thead": [], "tbody": [
      {"support_auto_recovery": "key", "isRequir": "是", "paramType": "String", "describe": "键", "example": "", "lowerObject": ""},
      {"support_auto_recovery": "meta", "isRequir": "否", "paramType": "Object", "describe": "", "example": "", "lowerObject": "meta"}]}},
    {"table": {"title": "表 meta", "thead": [], "tbody": [
      {"support_auto_recovery": "owner", "isRequir": "否", "paramType": "Object", "describe": "所有者", "example": "", "lowerObject": "owner"}]}},
    {"table": {"title": "表 owner", "thead": [], "tbody": [
      {"support_auto_recovery": "id", "isRequir": "是", "paramType": "String", "describe": "", "example": "", "lowerObject": ""}]}}],
  "resParamExplain": [], "resExample": ""})"},
      {"api/demo/POST#v1#broken.json", "{\"cname\": 1}"},
      {"api/demo/GET#v1#plain.json", R"({"cname": "", "uri": "/v1/plain", "method": "GET",
  "queryParamExplain": [{"table": {"isRootNode": "是", "title": "q", "thead": [], "tbody": [
    {"support_auto_recovery": "zone", "isRequir": "否", "paramType": "String", "describe": "可用区", "example": "", "lowerObject": ""}]}}],
  "headerParamExplain": "", "bodyParamExplain": "", "resParamExplain": [], "resExample": ""})"},
      {"api/other/GET#v2#items.json", R"({"cname": "其他条目", "uri": "/v2/items", "method": "GET",
  "queryParamExplain": "", "headerParamExplain": "", "bodyParamExplain": "",
  "resParamExplain": [], "resExample": "纯文本示例"})"},
  };
}

}  // namespace qelvo::commands::testing
