// The evaluator's own table of cases: every grammar form and every built-in
// function, so a checkout without the JMESPath compliance data still tests
// the whole language. Each row is an expression against one small document
// and either the JSON it must give or the error kind it must fail with.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "pkg/json/json.h"
#include "pkg/query/errors.h"
#include "pkg/query/functions.h"
#include "pkg/query/query.h"

namespace qelvo::query {
namespace {

const char kDoc[] = R"({
  "name": "web-01",
  "n": -2.5,
  "flag": true,
  "none": null,
  "a": {"b": {"c": "deep"}},
  "with space": 1,
  "items": [
    {"id": "b", "size": 2, "tags": ["x", "y"]},
    {"id": "a", "size": 3, "tags": ["y"]},
    {"id": "c", "size": 1, "tags": []}
  ],
  "nums": [4, 1, 3],
  "words": ["pear", "fig", "apple"],
  "nested": [[1, 2], [3, [4]], 5],
  "tags": {"env": "prod", "tier": "web"},
  "extra": {"tier": "db", "zone": "z1"}
})";

struct Case {
  std::string_view feature;
  std::string_view expression;
  std::string_view want;  // JSON, or "error:<kind>"
};

// Grammar forms, each in isolation and where it meets the others.
const Case kGrammar[] = {
    {"identifier", "name", R"("web-01")"},
    {"missing identifier", "nothing", "null"},
    {"quoted identifier", R"("with space")", "1"},
    {"quoted identifier with escape", R"("\u0077ith space")", "1"},
    {"subexpression", "a.b.c", R"("deep")"},
    {"subexpression on a non-object", "name.c", "null"},
    {"index", "nums[0]", "4"},
    {"negative index", "nums[-1]", "3"},
    {"index out of range", "nums[7]", "null"},
    {"slice", "nums[0:2]", "[4,1]"},
    {"slice with step", "nums[::2]", "[4,3]"},
    {"slice with negative step", "nums[::-1]", "[3,1,4]"},
    {"slice with negative bounds", "nums[-2:]", "[1,3]"},
    {"slice of a non-array", "name[0:1]", "null"},
    {"slice step zero", "nums[::0]", "error:invalid-value"},
    {"list wildcard", "items[*].id", R"(["b","a","c"])"},
    {"list wildcard skips nulls", "items[*].size.missing", "[]"},
    {"object wildcard", "tags.*", R"(["prod","web"])"},
    {"object wildcard on a non-object", "nums.*", "null"},
    {"flatten", "nested[]", "[1,2,3,[4],5]"},
    {"flatten twice", "nested[][]", "[1,2,3,4,5]"},
    {"flatten then project", "items[].tags[0]", R"(["x","y"])"},
    {"multiselect list", "[name, flag]", R"(["web-01",true])"},
    {"multiselect list per element", "items[*].[id, size]", R"([["b",2],["a",3],["c",1]])"},
    {"multiselect hash", "{k: name, s: nums[0]}", R"({"k":"web-01","s":4})"},
    {"multiselect on null", "none.[a]", "null"},
    {"filter ==", "items[?id == 'a'].size", "[3]"},
    {"filter !=", "items[?id != 'a'].id", R"(["b","c"])"},
    {"filter <", "items[?size < `2`].id", R"(["c"])"},
    {"filter <=", "items[?size <= `2`].id", R"(["b","c"])"},
    {"filter >", "items[?size > `2`].id", R"(["a"])"},
    {"filter >=", "items[?size >= `2`].id", R"(["b","a"])"},
    {"ordering of non-numbers is null", "name < flag", "null"},
    {"equality of objects", "tags == {env: 'prod', tier: 'web'}", "true"},
    {"and", "flag && name", R"("web-01")"},
    {"and short-circuits on a false value", "none && name", "null"},
    {"or", "none || nums[0]", "4"},
    {"not", "!flag", "false"},
    {"not of an empty array", "!words[5:]", "true"},
    {"parentheses", "(none || items)[0].id", R"("b")"},
    {"precedence: && binds tighter than ||", "flag || none && none", "true"},
    {"pipe", "items[*].id | [0]", R"("b")"},
    {"pipe stops a projection", "items[*].tags | [0]", R"(["x","y"])"},
    {"current node", "@.name", R"("web-01")"},
    {"current node in a filter", "nums[?@ > `2`]", "[4,3]"},
    {"json literal", "`{\"k\": [1, true]}`", R"({"k":[1,true]})"},
    {"json literal with an escaped backtick", R"(`"a\`b"`)", R"("a`b")"},
    {"raw string literal", R"('it\'s')", R"("it's")"},
    {"expression reference", "sort_by(items, &size)[*].id", R"(["c","b","a"])"},
    {"function call in a projection", "items[*].length(tags)", "[2,1,0]"},
    {"nested projections", "items[*].tags[*]", R"([["x","y"],["y"],[]])"},
    {"syntax: unclosed bracket", "nums[0", "error:syntax"},
    {"syntax: trailing dot", "a.", "error:syntax"},
    {"syntax: bad literal", "`{`", "error:syntax"},
    {"syntax: unknown character", "name#", "error:syntax"},
    {"unknown function", "nope(@)", "error:unknown-function"},
    {"wrong argument count", "abs(`1`, `2`)", "error:invalid-arity"},
    {"wrong argument type", "abs(name)", "error:invalid-type"},
};

// Every built-in function, with a second row where its type rules matter.
const Case kFunctions[] = {
    {"abs", "abs(n)", "2.5"},
    {"avg", "avg(nums)", "2.6666666666666665"},
    {"avg of an empty array", "avg(words[5:])", "null"},
    {"ceil", "ceil(n)", "-2"},
    {"contains in an array", "contains(words, 'fig')", "true"},
    {"contains in a string", "contains(name, 'eb-')", "true"},
    {"ends_with", "ends_with(name, '01')", "true"},
    {"floor", "floor(n)", "-3"},
    {"join", "join(', ', words)", R"("pear, fig, apple")"},
    {"join of numbers", "join(',', nums)", "error:invalid-type"},
    {"keys", "keys(tags)", R"(["env","tier"])"},
    {"length of a string", "length(name)", "6"},
    {"length of an object", "length(tags)", "2"},
    {"map", "map(&size, items)", "[2,3,1]"},
    {"map keeps nulls", "map(&missing, nums)", "[null,null,null]"},
    {"max", "max(nums)", "4"},
    {"max of strings", "max(words)", R"("pear")"},
    {"max_by", "max_by(items, &size).id", R"("a")"},
    {"merge", "merge(tags, extra)", R"({"env":"prod","tier":"db","zone":"z1"})"},
    {"min", "min(nums)", "1"},
    {"min of mixed", "min(`[1, \"a\"]`)", "error:invalid-type"},
    {"min_by", "min_by(items, &size).id", R"("c")"},
    {"not_null", "not_null(none, nothing, name)", R"("web-01")"},
    {"reverse of an array", "reverse(nums)", "[3,1,4]"},
    {"reverse of a string", "reverse(name)", R"("10-bew")"},
    {"sort", "sort(words)", R"(["apple","fig","pear"])"},
    {"sort_by", "sort_by(items, &id)[*].id", R"(["a","b","c"])"},
    {"sort_by with mixed keys", "sort_by(nums, &to_string(@))", "[1,3,4]"},
    {"starts_with", "starts_with(name, 'web')", "true"},
    {"sum", "sum(nums)", "8"},
    {"sum of an empty array", "sum(words[5:])", "0"},
    {"to_array", "to_array(name)", R"(["web-01"])"},
    {"to_array of an array", "to_array(nums)", "[4,1,3]"},
    {"to_number", "to_number('12.5')", "12.5"},
    {"to_number of a non-number", "to_number(name)", "null"},
    {"to_string", "to_string(nums)", R"("[4,1,3]")"},
    {"type", "[type(name), type(n), type(flag), type(none), type(nums), type(tags)]",
     R"(["string","number","boolean","null","array","object"])"},
    {"values", "values(tags)", R"(["prod","web"])"},
};

json::Value Decode(std::string_view text) {
  auto value = json::Decode(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

std::string Show(const json::Value& v) {
  json::EncodeOptions options;
  options.html_safe = false;
  auto text = json::Encode(v, options);
  return text.ok() ? *text : "<unencodable>";
}

// Empty when the case holds, else what went wrong.
std::string Check(const json::Value& doc, const Case& c) {
  auto compiled = Expression::Compile(c.expression);
  auto got = compiled.ok() ? compiled->Search(doc) : Result<json::Value>(compiled.error());
  constexpr std::string_view kErrorPrefix = "error:";
  if (c.want.starts_with(kErrorPrefix)) {
    std::string_view kind = c.want.substr(kErrorPrefix.size());
    if (got.ok()) return "want a " + std::string(kind) + " error, got " + Show(*got);
    const QueryError* detail = AsQueryError(got.error());
    if (detail == nullptr || ErrorKindName(detail->kind) != kind) {
      return "want a " + std::string(kind) + " error, got: " + got.error().message();
    }
    return "";
  }
  if (!got.ok()) return "unexpected error: " + got.error().message();
  json::Value want = Decode(c.want);
  if (!(*got == want)) return "want " + Show(want) + ", got " + Show(*got);
  return "";
}

void CheckAll(std::span<const Case> cases) {
  json::Value doc = Decode(kDoc);
  for (const Case& c : cases) {
    EXPECT_EQ(Check(doc, c), "") << c.feature << ": " << c.expression;
  }
}

TEST(GrammarCasesTest, EveryGrammarForm) { CheckAll(kGrammar); }

TEST(GrammarCasesTest, EveryBuiltInFunction) { CheckAll(kFunctions); }

// Guards the function table against losing a row when the table is edited:
// every built-in name must resolve and appear in some call above.
TEST(GrammarCasesTest, TheFunctionRowsNameEveryBuiltIn) {
  constexpr std::string_view kBuiltIns[] = {
      "abs",     "avg",         "ceil",    "contains", "ends_with", "floor",    "join",
      "keys",    "length",      "map",     "max",      "max_by",    "merge",    "min",
      "min_by",  "not_null",    "reverse", "sort",     "sort_by",   "starts_with", "sum",
      "to_array", "to_number",  "to_string", "type",   "values",
  };
  for (std::string_view name : kBuiltIns) {
    EXPECT_NE(FindFunction(name), nullptr) << name;
    std::string call = std::string(name) + "(";
    bool covered = false;
    for (const Case& c : kFunctions) covered = covered || c.expression.find(call) != std::string_view::npos;
    EXPECT_TRUE(covered) << name << "() has no row";
  }
}

}  // namespace
}  // namespace qelvo::query
