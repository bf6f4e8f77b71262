/*
 * Tests the usage text, the complex-type test and parameter gathering on the fixture catalogue.
 * GatherTest builds the command table from the fixture files and finds an action by product and
 * name. It then creates a fresh action command and parses the given words into it. Finally it
 * calls getAPIParams, passing a null action when the action's document failed to parse, and
 * compares the result as encoded JSON or as "error: " plus the message.
 */
#include "cmd/param.h"

#include <gtest/gtest.h>

#include "cmd/action.h"
#include "pkg/commands/command_table_build.h"
#include "pkg/commands/testdata/fixture_catalogue.h"
#include "pkg/json/json.h"

namespace qelvo::cmd {
namespace {

TEST(ParamUsageTest, BuildsTheUsageText) {
  struct Case {
    ParamSummary param;
    std::string want;
  } cases[] = {
      {{"a", true, false, "String", "名称", ""}, "(必填) 名称"},
      {{"a", false, false, "Integer", "数量", "3"}, "数量 (示例: 3)"},
      {{"a", false, false, "Object", "配置", ""}, "[Object] 配置（输入Json字符串，内部结构参考Complex Parameter）"},
      {{"a", true, false, "Array of Objects", "列表", "[]"},
       "(必填) [Array of Objects] 列表（输入Json字符串，内部结构参考Complex Parameter） (示例: [])"},
      {{"a", false, false, "Array of Strings", "标签", ""}, "[Array of Strings] 标签（输入Json字符串）"},
      {{"a", false, false, "Map of String", "%s", ""}, "[Map of String] %s（输入Json字符串）"},
  };
  for (const auto& c : cases) EXPECT_EQ(paramUsage(c.param), c.want);
}

TEST(ParamTypeTest, ComplexMeansObjectArrayOrMapAnywhere) {
  // "XObjectY" shows that the match finds the word anywhere; "object" (in the list below) shows
  // that case matters.
  for (const char* t : {"Object", "Array of Strings", "Map of String", "XObjectY"}) {
    EXPECT_TRUE(isComplexType(t)) << t;
  }
  for (const char* t : {"String", "Integer", "object", "Boolean"}) EXPECT_FALSE(isComplexType(t)) << t;
}

// The action commands of the fixture, parsed like the command line would.
class GatherTest : public ::testing::Test {
 protected:
  GatherTest()
      : files_(catalogue::FS::FromFiles(commands::testing::FixtureFiles())),
        table_(commands::BuildCommandTable(files_)) {}

  // Also records the action's product in product_, which Gather needs to build the command; an
  // unknown name throws.
  const ActionSummary& Action(std::string_view product, std::string_view name) {
    for (const auto& p : table_.Products) {
      if (p.Code != product) continue;
      for (const auto& a : p.Actions()) {
        if (a.Name == name) {
          product_ = &p;
          return a;
        }
      }
    }
    throw std::runtime_error("no such action");
  }

  Result<ParamMap> Gather(std::string_view product, std::string_view name,
                          std::vector<std::string> flags, std::string_view body = "") {
    const ActionSummary& action = Action(product, name);
    // A new command for every call, so the flags parsed in one case never carry over into the
    // next.
    command_ = newActionCommand(*product_, action, invocation_);
    Status parsed = command_->ParseFlags(flags);
    if (!parsed.ok()) return parsed.error();
    return getAPIParams(*command_, action.DocParsed ? &action : nullptr, body);
  }

  std::string Encoded(const Result<ParamMap>& params) {
    // Errors become strings too, so success and failure cases compare the same way.
    if (!params.ok()) return "error: " + params.error().message();
    return *json::Encode(json::Value(*params));
  }

  Invocation invocation_;
  catalogue::FS files_;
  CommandTable table_;
  const ProductSummary* product_ = nullptr;
  std::unique_ptr<cli::Command> command_;
};

TEST_F(GatherTest, FlagsAndBodyMakeTheParameterMap) {
  // Query parameters such as DescribeItems' end up as text ("16", "1e+06", "false"), while
  // CreateItem's body parameters keep their JSON types. Broken has no parsed document, so only
  // --body counts for it, and "{}" results when the body is empty.
  struct Case {
    std::string action;
    std::vector<std::string> flags;
    std::string body;
    std::string want;
  } cases[] = {
      {"DescribeItems", {"--regionID", "r1", "--pageNo", "0x10", "--ratio", "1000000", "--detail=false"}, "",
       R"({"detail":"false","pageNo":"16","ratio":"1e+06","regionID":"r1"})"},
      {"DescribeItems", {"--regionID", "r1", "--filter", "{not json"}, "",
       R"({"filter":"{not json","regionID":"r1"})"},
      {"DescribeItems", {"--regionID", ""}, R"({"regionID": null})", R"({"regionID":null})"},
      {"DescribeItems", {"--regionID", "flag"}, R"({"regionID": "body", "extra": [1]})",
       R"({"extra":[1],"regionID":"body"})"},
      {"DescribeItems", {"--regionID", "r1"}, "null", R"({"regionID":"r1"})"},
      {"CreateItem",
       {"--regionID", "r", "--name", "n", "--tags", R"([{"key":"k"}])", "--count", "0", "--enabled",
        "--size", "2.5"},
       "", R"({"count":0,"enabled":true,"name":"n","regionID":"r","size":2.5,"tags":[{"key":"k"}]})"},
      {"CreateItem", {}, R"({"regionID": "r", "name": "n", "tags": null})",
       R"({"name":"n","regionID":"r","tags":null})"},
      {"Broken", {}, R"({"a": 1})", R"({"a":1})"},
      {"Broken", {}, "", "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Encoded(Gather("demo", c.action, c.flags, c.body)), c.want) << c.action;
}

// Only prefixes are compared, because the rest of the message after the colon comes from the JSON
// decoder.
TEST_F(GatherTest, ErrorsNameTheParameter) {
  struct Case {
    std::string action;
    std::vector<std::string> flags;
    std::string body;
    std::string want_prefix;
  } cases[] = {
      {"DescribeItems", {}, "", "error: 必填参数未提供: regionID（可通过 flag 或 --body 传参）"},
      {"DescribeItems", {"--regionID", ""}, "", "error: 必填参数未提供: regionID（"},
      {"CreateItem", {"--name", "n"}, "", "error: 必填参数未提供: regionID, tags（可通过 flag 或 --body 传参）"},
      {"CreateItem", {"--tags", "{bad"}, "", "error: 参数 \"tags\" 的 JSON 格式错误："},
      {"CreateItem", {}, "[1]", "error: body 参数 JSON 解析失败: "},
      {"CreateItem", {}, "{", "error: body 参数 JSON 解析失败: "},
      {"Broken", {}, "\"text\"", "error: body 参数 JSON 解析失败: "},
  };
  for (const auto& c : cases) {
    std::string got = Encoded(Gather("demo", c.action, c.flags, c.body));
    EXPECT_EQ(got.substr(0, c.want_prefix.size()), c.want_prefix) << got;
  }
}

// "abc" is refused while the words are parsed, before getAPIParams runs, and the message names
// both the value and the flag.
TEST_F(GatherTest, ValuesThatDoNotParseAreRefusedByTheParser) {
  auto got = Gather("demo", "DescribeItems", {"--pageNo", "abc"});
  ASSERT_FALSE(got.ok());
  EXPECT_NE(got.error().message().find("abc"), std::string::npos) << got.error().message();
  EXPECT_NE(got.error().message().find("pageNo"), std::string::npos) << got.error().message();
}

}  // namespace
}  // namespace qelvo::cmd
