/*
 * Checks BuildCommandTable on a small in-memory catalogue and checks that serialising and loading
 * the table keeps everything. One fixture has an action whose document parses, one whose document
 * is not JSON and one whose document overrides the method. ExpectFixtureTable checks that fixture
 * both for the built table and for the one loaded back from bytes. Further tests cover an index
 * that is missing or not an object, the first unknown parameter type, and byte strings cut short.
 */
#include "pkg/commands/command_table_build.h"

#include <gtest/gtest.h>

namespace qelvo::commands {
namespace {

// The demo product covers three endpoint cases: ListItems uses the product's, Broken names its
// own, and Remethod's empty one falls back to the product's. The empty product has no actions and
// an empty name.
constexpr char kIndex[] = R"({
  "demo": {"name": "演示", "endpoint": "demo-svc", "actions": {
    "ListItems": {"method": "GET", "uri": "/v1/items"},
    "Broken": {"method": "POST", "uri": "/v1/broken", "endpoint": "other"},
    "Remethod": {"method": "GET", "uri": "/v1/re", "endpoint": ""}
  }},
  "empty": {"name": "", "endpoint": "e", "actions": {}}
})";

// ListItems has one query parameter, regionID, and one body parameter, tags. The lowerObject of
// tags names the second body table, so key becomes its child and the action has complex
// parameters.
constexpr char kListItems[] = R"({
  "cname": "查询列表", "uri": "/v1/items", "method": "GET",
  "queryParamExplain": [{"table": {"isRootNode": "是", "title": "q", "thead": [], "tbody": [
    {"support_auto_recovery": "regionID", "isRequir": "是", "paramType": "String",
     "describe": "区域", "example": "r1", "lowerObject": ""}]}}],
  "headerParamExplain": "",
  "bodyParamExplain": [
    {"table": {"isRootNode": "是", "title": "b", "thead": [], "tbody": [
      {"support_auto_recovery": "tags", "isRequir": "否", "paramType": "Array of Objects",
       "describe": "标签", "example": "", "lowerObject": "tag"}]}},
    {"table": {"title": "表 tag", "thead": [], "tbody": [
      {"support_auto_recovery": "key", "isRequir": "是", "paramType": "String",
       "describe": "键", "example": "", "lowerObject": ""}]}}],
  "resParamExplain": [],
  "resExample": ""
})";

// Remethod's document names POST where the index says GET, has no parameter tables, and has a
// non-empty response example.
constexpr char kRemethod[] = R"({"cname": "", "uri": "/v1/re", "method": "POST",
  "queryParamExplain": "", "headerParamExplain": "", "bodyParamExplain": "",
  "resParamExplain": [], "resExample": {"a": 1}})";

catalogue::FS Fixture() {
  // Document files are named by product, index method and URI, with each slash written as #.
  return catalogue::FS::FromFiles({
      {"api/action.json", kIndex},
      {"api/demo/GET#v1#items.json", kListItems},
      {"api/demo/POST#v1#broken.json", "{not json"},
      {"api/demo/GET#v1#re.json", kRemethod},
  });
}

void ExpectFixtureTable(const CommandTable& t) {
  ASSERT_FALSE(t.RegistryError.has_value());
  ASSERT_EQ(t.Products.size(), 2u);
  const ProductSummary& demo = t.Products[0];
  EXPECT_EQ(demo.Code, "demo");
  EXPECT_EQ(demo.Name, "演示");
  ASSERT_EQ(demo.Actions().size(), 3u);

  // Actions are ordered by name rather than as written in kIndex: Broken, ListItems, Remethod.
  const ActionSummary& broken = demo.Actions()[0];
  EXPECT_EQ(broken.Name, "Broken");
  EXPECT_FALSE(broken.DocParsed);
  // DocError carries the document parser's failure message.
  EXPECT_NE(broken.DocError.find("解析 API 元数据失败："), std::string_view::npos) << broken.DocError;
  EXPECT_EQ(broken.Endpoint, "other");
  // A failed document leaves no parameters, but the endpoint from the index is still kept.
  EXPECT_TRUE(broken.Params.empty());

  const ActionSummary& list = demo.Actions()[1];
  EXPECT_EQ(list.Name, "ListItems");
  EXPECT_TRUE(list.DocParsed);
  EXPECT_EQ(list.CName, "查询列表");
  EXPECT_EQ(list.Endpoint, "demo-svc");
  EXPECT_TRUE(list.HasComplexParams);
  EXPECT_FALSE(list.HasResExample);
  ASSERT_EQ(list.Params.size(), 2u);
  EXPECT_EQ(list.Params[0].Name, "regionID");
  EXPECT_TRUE(list.Params[0].Query);
  EXPECT_TRUE(list.Params[0].Required);
  EXPECT_EQ(list.Params[0].Example, "r1");
  EXPECT_EQ(list.Params[1].Name, "tags");
  EXPECT_FALSE(list.Params[1].Query);
  EXPECT_EQ(list.Params[1].Type, "Array of Objects");

  const ActionSummary& re = demo.Actions()[2];
  EXPECT_EQ(re.Method, "POST") << "the document's method wins";
  EXPECT_EQ(re.IndexMethod, "GET") << "the file is still found under the index's method";
  EXPECT_EQ(re.Endpoint, "demo-svc") << "an empty endpoint means the product's";
  EXPECT_TRUE(re.HasResExample);
  EXPECT_FALSE(re.HasComplexParams);
  EXPECT_EQ(re.ExampleSection, "\nResponse Example:\n{\"a\": 1}\n");
  EXPECT_EQ(re.ComplexSection, "");
  // The complex section lists each complex parameter with its children indented below it, built
  // here from the second body table.
  EXPECT_EQ(list.ComplexSection,
            "\nComplex Parameter:\ntags [Array of Objects]\n  - key [String] (必填) 键\n");
  EXPECT_EQ(list.ExampleSection, "");

  EXPECT_EQ(t.Products[1].Code, "empty");
  EXPECT_EQ(t.Products[1].Name, "");

  // Only Broken's failure becomes a warning, and its Error is the same text as the action's
  // DocError.
  ASSERT_EQ(t.Warnings.size(), 1u);
  EXPECT_EQ(t.Warnings[0].Product, "demo");
  EXPECT_EQ(t.Warnings[0].Action, "Broken");
  EXPECT_EQ(t.Warnings[0].Error, broken.DocError);
  // Every type in the fixture is known, so Unknown stays empty.
  EXPECT_FALSE(t.Unknown.has_value());
}

TEST(CommandTableTest, BuildsFromTheIndexAndTheDocuments) {
  ExpectFixtureTable(BuildCommandTable(Fixture()));
}

// Running the same expectations on the loaded table shows that serialisation keeps every field
// checked above.
TEST(CommandTableTest, SerialisedTableLoadsBackUnchanged) {
  std::string bytes = SerializeCommandTable(BuildCommandTable(Fixture()));
  auto loaded = LoadCommandTable(bytes);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  ExpectFixtureTable(*loaded);
}

// A missing index and an index that is a JSON array both end in RegistryError, each with its own
// message prefix; the error also survives a round trip through bytes.
TEST(CommandTableTest, IndexFailuresBecomeTheRegistryError) {
  CommandTable missing = BuildCommandTable(catalogue::FS::FromFiles({}));
  ASSERT_TRUE(missing.RegistryError.has_value());
  EXPECT_EQ(missing.RegistryError->rfind("读取 action.json 失败: ", 0), 0u) << *missing.RegistryError;

  CommandTable bad = BuildCommandTable(catalogue::FS::FromFiles({{"api/action.json", "[1, 2]"}}));
  ASSERT_TRUE(bad.RegistryError.has_value());
  EXPECT_EQ(bad.RegistryError->rfind("解析 action.json 失败: ", 0), 0u) << *bad.RegistryError;
  EXPECT_TRUE(bad.Products.empty());

  auto loaded = LoadCommandTable(SerializeCommandTable(bad));
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->RegistryError, bad.RegistryError);
}

// Replacing the first quoted String, eight characters long, turns regionID's type into Strange
// while key's String stays. Only the ListItems document is present, so the other actions fail to
// parse, yet Unknown still names regionID.
TEST(CommandTableTest, TheFirstUnknownParameterTypeIsKept) {
  auto files = catalogue::FS::FromFiles({
      {"api/action.json", kIndex},
      {"api/demo/GET#v1#items.json", std::string(kListItems).replace(
                                         std::string(kListItems).find("\"String\""), 8, "\"Strange\"")},
  });
  const std::string bytes = SerializeCommandTable(BuildCommandTable(files));
  auto loaded = LoadCommandTable(bytes);  // views into bytes
  ASSERT_TRUE(loaded.ok());
  ASSERT_TRUE(loaded->Unknown.has_value());
  EXPECT_EQ(loaded->Unknown->Type, "Strange");
  EXPECT_EQ(loaded->Unknown->Name, "regionID");
}

// Cuts at zero, five, half and one short of the full length must each fail to load.
TEST(CommandTableTest, TruncatedBytesAreRefused) {
  std::string bytes = SerializeCommandTable(BuildCommandTable(Fixture()));
  for (size_t cut : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(LoadCommandTable(std::string_view(bytes).substr(0, cut)).ok()) << cut;
  }
}

}  // namespace
}  // namespace qelvo::commands
