#include "pkg/docparser/docparser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pkg/docparser/raw.h"

namespace qelvo::docparser {
namespace {

using catalogue::FS;

// ---- Document builders ----

struct RowSpec {
  RowSpec(std::string n, std::string l = "", std::string r = "是")
      : name(std::move(n)), link(std::move(l)), required(std::move(r)) {}
  std::string name, link, required;
};

std::string jsonText(std::string_view s) {
  std::string out = "\"";
  out.append(s);
  out += '"';
  return out;
}

std::string row(const RowSpec& r) {
  return R"({"describe": )" + jsonText("desc of " + r.name) + R"(, "example": )" + jsonText("ex-" + r.name) +
         R"(, "isRequir": )" + jsonText(r.required) + R"(, "lowerObject": )" + jsonText(r.link) +
         R"(, "paramType": "String", "support_auto_recovery": )" + jsonText(r.name) + "}";
}

std::string table(std::string_view title, const std::vector<RowSpec>& rows, bool root = false) {
  std::string body;
  for (const RowSpec& r : rows) body += (body.empty() ? "" : ", ") + row(r);
  return std::string(R"({"table": {)") + (root ? R"("isRootNode": "是", )" : "") + R"("title": )" +
         jsonText(title) + R"(, "thead": [{"support_auto_recovery": "参数"}, {"isRequir": "是否必选"}], "tbody": [)" +
         body + "]}}";
}

std::string section(const std::vector<std::string>& tables) {
  std::string s;
  for (const std::string& t : tables) s += (s.empty() ? "" : ",\n") + t;
  return "[" + s + "]";
}

std::string document(std::string_view query, std::string_view body, std::string_view res_example = R"("")") {
  return std::string(R"({
  "cname": "查询列表",
  "uri": "/v1/demo/list",
  "method": "GET",
  "queryParamExplain": )") +
         std::string(query) + R"(,
  "headerParamExplain": "",
  "bodyParamExplain": )" +
         std::string(body) + R"(,
  "resParamExplain": [],
  "enumParamExplain": "",
  "reqExample": "",
  "resExample": )" + std::string(res_example) +
         "\n}";
}

constexpr std::string_view kDocName = "api/demo/GET#v1#demo#list.json";

Result<APIDoc> parse(const std::string& doc) {
  return ParseDocFromFS(FS::FromFiles({{std::string(kDocName), doc}}), "api", "demo", "GET", "/v1/demo/list");
}

APIDoc parseOk(const std::string& doc) {
  auto r = parse(doc);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? std::move(r).value() : APIDoc{};
}

std::vector<std::string> names(const std::vector<ParamDef>& params) {
  std::vector<std::string> out;
  for (const ParamDef& p : params) out.push_back(p.Name);
  return out;
}

// "a(b(c),d)" for a tree of parameters.
std::string tree(const std::vector<ParamDef>& params) {
  std::string out;
  for (const ParamDef& p : params) {
    if (!out.empty()) out += ",";
    out += p.Name;
    if (!p.children().empty()) {
      out += '(';
      out += tree(p.children());
      out += ')';
    }
  }
  return out;
}

std::vector<ParamDef> bodyParams(const std::vector<std::string>& tables) {
  return parseOk(document(R"("")", section(tables))).BodyParams;
}

// ---- Finding and reading the document ----

TEST(ParseDocFromFS, ReadsTheDocumentNamedByMethodAndPath) {
  struct Case {
    std::string_view method, path, file;
  } cases[] = {
      {"GET", "/a/b", "api/demo/GET#a#b.json"},
      {"GET", "a/b", "api/demo/GET#a#b.json"},
      {"GET", "//x", "api/demo/GET##x.json"},
      {"GET", "", "api/demo/GET#.json"},
      {"GET", "/a/", "api/demo/GET#a#.json"},
      {"POST", "/v1/a/b-c", "api/demo/POST#v1#a#b-c.json"},
      {"get", "/a", "api/demo/get#a.json"},
  };
  for (const auto& c : cases) {
    FS files = FS::FromFiles({{std::string(c.file), document(R"("")", R"("")")}});
    auto doc = ParseDocFromFS(files, "api", "demo", c.method, c.path);
    ASSERT_TRUE(doc.ok()) << c.path << ": " << doc.error().message();
    EXPECT_EQ(doc->Path, c.path);
  }
}

TEST(ParseDocFromFS, TakesNamesAndMethodFromTheDocumentAndPathFromTheCaller) {
  FS files = FS::FromFiles({{"api/demo/GET#v2#other.json",
                             R"({"cname": "查询列表", "uri": "/v1/elsewhere", "method": "POST"})"}});
  auto parsed = ParseDocFromFS(files, "api", "demo", "GET", "/v2/other");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ(parsed->CName, "查询列表");
  EXPECT_EQ(parsed->Method, "POST");
  EXPECT_EQ(parsed->Path, "/v2/other");
}

TEST(ParseDocFromFS, ReportsEachFailureWithItsMessage) {
  FS files = FS::FromFiles({
      {"api/demo/GET#ok.json", document(R"("")", R"("")")},
      {"other/x.json", "{}"},
  });
  struct Case {
    std::string_view dir, product, path, error;
  } cases[] = {
      {"apis", "demo", "/ok", "访问嵌入目录 apis 失败：open apis: file does not exist"},
      {"other/x.json", "demo", "/ok", "访问嵌入目录 other/x.json 失败：open other/x.json: not a directory"},
      {"api", "demo", "/missing", "读取 API 元数据 demo/GET#missing.json 失败：open demo/GET#missing.json: file does not exist"},
      {"api", "nope", "/ok", "读取 API 元数据 nope/GET#ok.json 失败：open nope/GET#ok.json: file does not exist"},
  };
  for (const auto& c : cases) {
    auto doc = ParseDocFromFS(files, c.dir, c.product, "GET", c.path);
    ASSERT_FALSE(doc.ok()) << c.dir << " " << c.path;
    EXPECT_EQ(doc.error().message(), c.error);
  }
}

TEST(ParseDocFromFS, RefusesDocumentsThatAreNotValidMetadata) {
  struct Case {
    std::string text;
    std::string error;  // empty: any reader message after the prefix
  } cases[] = {
      {"", ""},
      {"{", ""},
      {R"({"cname": "x",})", ""},
      {R"({"cname": "x"} {})", ""},
      {document(R"("")", R"("")") + " x", ""},
      // Invalid JSON in a part that nothing reads still refuses the document.
      {R"({"cname": "x", "reqExample": [1 2]})", ""},
      {R"({"cname": "x", "resParamExplain": [tru]})", ""},
      {R"({"cname": "x", "resExample": {"a": "\q"}})", ""},
      {"[]", "json: cannot decode array into an API document"},
      {"\"doc\"", "json: cannot decode string into an API document"},
      {"null", "json: cannot decode null into an API document"},
      {R"({"cname": 1})", "json: cannot decode number into \"cname\""},
      {R"({"uri": {}})", "json: cannot decode object into \"uri\""},
      {R"({"method": ["GET"]})", "json: cannot decode array into \"method\""},
      {R"({"cname": true})", "json: cannot decode bool into \"cname\""},
  };
  for (const auto& c : cases) {
    auto doc = parse(c.text);
    ASSERT_FALSE(doc.ok()) << c.text;
    const std::string prefix = "解析 API 元数据失败：";
    EXPECT_EQ(doc.error().message().substr(0, prefix.size()), prefix) << c.text;
    EXPECT_GT(doc.error().message().size(), prefix.size()) << c.text;
    if (!c.error.empty()) {
      EXPECT_EQ(doc.error().message(), prefix + c.error);
    }
  }
}

TEST(ParseDocFromFS, AcceptsMinimalAndNullFields) {
  APIDoc doc = parseOk(R"({"cname": null, "extra": {"k": [1, 2.5e3, true, null]}})");
  EXPECT_EQ(doc.CName, "");
  EXPECT_EQ(doc.Method, "");
  EXPECT_EQ(doc.Path, "/v1/demo/list");
  EXPECT_TRUE(doc.QueryParams.empty());
  EXPECT_TRUE(doc.BodyParams.empty());
  EXPECT_EQ(doc.ResExample, "");
}

// ---- Sections ----

TEST(Sections, EmptyTextEmptyListAndNullGiveNoParameters) {
  for (std::string_view value : {R"("")", "[]", "null", "[null]"}) {
    APIDoc doc = parseOk(document(value, value));
    EXPECT_TRUE(doc.QueryParams.empty()) << value;
    EXPECT_TRUE(doc.BodyParams.empty()) << value;
  }
}

TEST(Sections, QueryAndBodyAreReadSeparately) {
  APIDoc doc = parseOk(document(section({table("请求参数", {{"PageSize"}, {"PageNo"}}, true)}),
                                section({table("请求参数", {{"Name", "Tag"}}, true), table("表 Tag", {{"Key"}})})));
  EXPECT_EQ(tree(doc.QueryParams), "PageSize,PageNo");
  EXPECT_EQ(tree(doc.BodyParams), "Name(Key)");
}

TEST(Sections, ParameterFieldsComeFromTheRow) {
  auto params = bodyParams({table("请求参数", {{"Tags", "Tag"}}, true), table("表 Tag", {{"Key", "", "否"}})});
  ASSERT_EQ(params.size(), 1u);
  const ParamDef& tags = params[0];
  EXPECT_EQ(tags.Name, "Tags");
  EXPECT_TRUE(tags.Required);
  EXPECT_EQ(tags.Type, "String");
  EXPECT_EQ(tags.Desc, "desc of Tags");
  EXPECT_EQ(tags.Example, "ex-Tags");
  EXPECT_EQ(tags.LowerObject, "");  // top-level parameters keep no link
  ASSERT_EQ(tags.children().size(), 1u);
  const ParamDef& key = tags.children()[0];
  EXPECT_EQ(key.Name, "Key");
  EXPECT_FALSE(key.Required);
  EXPECT_EQ(key.LowerObject, "");
  EXPECT_TRUE(key.children().empty());
}

TEST(Sections, OnlyTheExactYesMarksARequiredParameter) {
  auto params = parseParamsFromRaw({R"([{"table": {"isRootNode": "是", "tbody": [
      {"support_auto_recovery": "a", "isRequir": "是"},
      {"support_auto_recovery": "b", "isRequir": "否"},
      {"support_auto_recovery": "c", "isRequir": ""},
      {"support_auto_recovery": "d"},
      {"support_auto_recovery": "e", "isRequir": "是 "},
      {"support_auto_recovery": "f", "isRequir": null}]}}])"});
  std::vector<bool> required;
  for (const ParamDef& p : params) required.push_back(p.Required);
  EXPECT_EQ(names(params), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(required, (std::vector<bool>{true, false, false, false, false, false}));
}

TEST(Sections, SkipsRowsWithoutANameAndStrayHeaderRows) {
  auto params = parseParamsFromRaw({R"([{"table": {"isRootNode": "是", "tbody": [
      {"support_auto_recovery": "参数", "isRequir": "是否必选"},
      {"support_auto_recovery": "", "isRequir": "是"},
      {"describe": "no name at all"},
      null,
      {"support_auto_recovery": "Kept"},
      {"support_auto_recovery": "参数 "}]}}])"});
  EXPECT_EQ(names(params), (std::vector<std::string>{"Kept", "参数 "}));
}

TEST(Sections, WithoutRootMarkEveryTableIsTopLevelAndLinksResolveToNothing) {
  EXPECT_EQ(tree(bodyParams({table("请求参数", {{"A", "Child"}, {"B"}})})), "A,B");
  EXPECT_EQ(tree(bodyParams({table("请求参数", {{"A", "Child"}}), table("表 Child", {{"C"}})})), "A,C");
}

TEST(Sections, RowsOfAllRootTablesFollowDocumentOrder) {
  auto params = bodyParams({table("一", {{"A"}, {"B"}}, true), table("表 X", {{"X"}}), table("二", {{"C"}}, true)});
  EXPECT_EQ(tree(params), "A,B,C");
}

TEST(Sections, ChildTablesAreFoundByTheirTitle) {
  struct Case {
    std::string_view name;
    std::vector<std::string> tables;
    std::string tree;
  } cases[] = {
      {"prefixed title", {table("p", {{"A", "Child"}}, true), table("表 Child", {{"C"}})}, "A(C)"},
      {"table before its link", {table("表 Child", {{"C"}}), table("p", {{"A", "Child"}}, true)}, "A(C)"},
      {"title without prefix", {table("p", {{"A", "Child"}}, true), table("Child", {{"C"}})}, "A(C)"},
      {"trailing blank in title", {table("p", {{"A", "Child"}}, true), table("表 Child ", {{"C"}})}, "A"},
      {"case differs", {table("p", {{"A", "child"}}, true), table("表 Child", {{"C"}})}, "A"},
      {"prefix removed once", {table("p", {{"A", "表 Child"}}, true), table("表 表 Child", {{"C"}})}, "A(C)"},
      {"blank-less prefix kept", {table("p", {{"A", "Child"}}, true), table("表Child", {{"C"}})}, "A"},
      {"link names no table", {table("p", {{"A", "Nothing"}, {"B"}}, true)}, "A,B"},
      {"later table replaces", {table("p", {{"A", "T"}}, true), table("表 T", {{"Old"}}), table("表 T", {{"New"}})}, "A(New)"},
      {"empty table not recorded",
       {table("p", {{"A", "T"}}, true), table("表 T", {{"Old"}}), table("表 T", {{"参数"}, {""}})},
       "A(Old)"},
  };
  for (const auto& c : cases) EXPECT_EQ(tree(bodyParams(c.tables)), c.tree) << c.name;
}

TEST(Sections, NestedLinksBuildATreeOfAnyDepth) {
  auto params = bodyParams({
      table("p", {{"Top", "L1"}, {"Flat"}}, true),
      table("表 L1", {{"A", "L2"}, {"B"}}),
      table("表 L2", {{"C", "L3"}}),
      table("表 L3", {{"D"}, {"E"}}),
  });
  EXPECT_EQ(tree(params), "Top(A(C(D,E)),B),Flat");
  EXPECT_EQ(params[0].children()[0].LowerObject, "L2");
  EXPECT_EQ(params[0].children()[0].children()[0].LowerObject, "L3");
}

TEST(Sections, ATableLinkedTwiceIsListedUnderBoth) {
  auto params = bodyParams({
      table("p", {{"Src", "Addr"}, {"Dst", "Addr"}}, true),
      table("表 Addr", {{"Ip"}, {"Port", "Range"}}),
      table("表 Range", {{"From"}, {"To"}}),
  });
  EXPECT_EQ(tree(params), "Src(Ip,Port(From,To)),Dst(Ip,Port(From,To))");
  EXPECT_EQ(params[0].Children, params[1].Children);
}

TEST(Sections, ALoopOfTablesIsCutWhereItClosesBack) {
  struct Case {
    std::string_view name;
    std::vector<std::string> tables;
    std::string tree;
  } cases[] = {
      {"self link", {table("p", {{"A", "T"}}, true), table("表 T", {{"Self", "T"}, {"B"}})}, "A(Self,B)"},
      {"two tables",
       {table("p", {{"A", "X"}}, true), table("表 X", {{"ToY", "Y"}}), table("表 Y", {{"ToX", "X"}})},
       "A(ToY(ToX))"},
      {"loop entered twice",
       {table("p", {{"A", "X"}, {"B", "Y"}}, true), table("表 X", {{"ToY", "Y"}}), table("表 Y", {{"ToX", "X"}})},
       "A(ToY(ToX)),B(ToX)"},
  };
  for (const auto& c : cases) EXPECT_EQ(tree(bodyParams(c.tables)), c.tree) << c.name;
}

TEST(Sections, AWronglyShapedPartDropsTheWholeSectionOnly) {
  const std::string good_table = table("p", {{"A", "T"}}, true);
  const std::string good_row = row({"B"});
  struct Case {
    std::string_view name;
    std::string section;
  } cases[] = {
      {"section is text", R"("not a list")"},
      {"section is an object", R"({"table": {}})"},
      {"section is a number", "3"},
      {"wrapper is a number", "[" + good_table + ", 1]"},
      {"wrapper is a list", "[" + good_table + ", []]"},
      {"table is a list", "[" + good_table + R"(, {"table": []}])"},
      {"title is a number", "[" + good_table + R"(, {"table": {"title": 1}}])"},
      {"root mark is a bool", R"([{"table": {"isRootNode": true, "tbody": [)" + good_row + "]}}]"},
      {"tbody is an object", R"([{"table": {"isRootNode": "是", "tbody": {}}}])"},
      {"row is text", R"([{"table": {"isRootNode": "是", "tbody": [)" + good_row + R"(, "row"]}}])"},
      {"example is a number",
       R"([{"table": {"isRootNode": "是", "tbody": [{"support_auto_recovery": "A", "example": 5}]}}])"},
      {"name is a list", R"([{"table": {"isRootNode": "是", "tbody": [{"support_auto_recovery": ["A"]}]}}])"},
      {"thead is text", R"([{"table": {"isRootNode": "是", "thead": "x", "tbody": [)" + good_row + "]}}]"},
      {"thead cell is a number",
       R"([{"table": {"isRootNode": "是", "thead": [{"describe": 1}], "tbody": [)" + good_row + "]}}]"},
      {"child row is bad", "[" + good_table + R"(, {"table": {"title": "表 T", "tbody": [{"example": false}]}}])"},
  };
  const std::string query = section({table("q", {{"Q"}}, true)});
  for (const auto& c : cases) {
    APIDoc doc = parseOk(document(query, c.section));
    EXPECT_TRUE(doc.BodyParams.empty()) << c.name;
    EXPECT_EQ(tree(doc.QueryParams), "Q") << c.name;
    EXPECT_TRUE(parseParamsFromRaw({c.section}).empty()) << c.name;
  }
}

TEST(Sections, UnknownKeysAndNullValuesAreTolerated) {
  auto params = parseParamsFromRaw({R"([
      {"note": [1, {"x": 2}], "table": {"isRootNode": "是", "title": null, "thead": null, "extra": 7,
        "tbody": [{"support_auto_recovery": "A", "example": null, "width": 3, "lowerObject": "T"}]}},
      {"table": {"title": "表 T", "tbody": [{"support_auto_recovery": "B", "describe": "d"}]}},
      {"table": null}])"});
  EXPECT_EQ(tree(params), "A(B)");
  EXPECT_EQ(params[0].Example, "");
}

TEST(Sections, ParsesUnpaddedAndPaddedInputAlike) {
  const std::string text = section({table("p", {{"A", "T"}}, true), table("表 T", {{"B"}})});
  std::string padded = text + std::string(catalogue::kReadPadding, ' ');
  EXPECT_EQ(tree(parseParamsFromRaw({text})), "A(B)");
  EXPECT_EQ(tree(parseParamsFromRaw({std::string_view(padded).substr(0, text.size()), catalogue::kReadPadding})),
            "A(B)");
  EXPECT_TRUE(parseParamsFromRaw({}).empty());
  EXPECT_TRUE(parseParamsFromRaw({section({}) + " x"}).empty());
}

// ---- Response example ----

TEST(ResponseExample, ObjectsKeepTheirExactBytes) {
  const std::string example = "{\n    \"code\": 0,\n    \"data\": {\"list\": [1, 2]}\n  }";
  APIDoc doc = parseOk(document(R"("")", R"("")", example));
  EXPECT_EQ(doc.ResExample, example);
}

TEST(ResponseExample, FormsOfTheValue) {
  struct Case {
    std::string_view raw, text;
  } cases[] = {
      {R"("")", ""},
      {"null", ""},
      {R"("第一行\n第二行 \"引号\" \u0041")", "第一行\n第二行 \"引号\" A"},
      {"[1,  2]", "[1,  2]"},
      {"-1.5e3", "-1.5e3"},
      {"true", "true"},
      {"false", "false"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseOk(document(R"("")", R"("")", c.raw)).ResExample, c.text) << c.raw;
    EXPECT_EQ(rawToString({c.raw}), c.text) << c.raw;
  }
  EXPECT_EQ(parseOk(R"({"cname": "x"})").ResExample, "");
  EXPECT_EQ(rawToString({}), "");
}

// Each member's bytes are found by walking the text: brackets and quotes
// inside strings, nested values before the example, and any white space
// around the colon and comma must not move where a value starts or ends.
TEST(ResponseExample, FoundPastAnyMembersBeforeIt) {
  struct Case {
    std::string_view document, example;
  } cases[] = {
      {R"({"note":"} ] { [ \" \\","resExample":{"a":"}"}})", R"({"a":"}"})"},
      {R"({"extra":{"x":[1,{"y":"]"}],"z":"\\"},"resExample":[0]})", "[0]"},
      {"{ \"n\" :\t-1.5 ,\n\"resExample\"\r\n:\n{ \"b\" : [ ] }\n}", R"({ "b" : [ ] })"},
      {R"({"flag":true,"none":null,"resExample":12})", "12"},
      {R"({"resExample":{"k":"v"},"cname":"后"})", R"({"k":"v"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseOk(std::string(c.document)).ResExample, c.example) << c.document;
  }
}

TEST(ResponseExample, LastOccurrenceOfAKeyWins) {
  APIDoc doc = parseOk(R"({"cname": "first", "resExample": {"a": 1}, "cname": "second", "resExample": "text"})");
  EXPECT_EQ(doc.CName, "second");
  EXPECT_EQ(doc.ResExample, "text");
}

}  // namespace
}  // namespace qelvo::docparser
