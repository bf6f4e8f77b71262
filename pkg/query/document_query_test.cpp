#include <gtest/gtest.h>

#include "pkg/json/json.h"
#include "pkg/query/query.h"

namespace qelvo::query {
namespace {

json::Value Result(const Selection& s) { return s.ref ? s.ref->ToValue() : s.value; }

std::string Text(const json::Value& v) {
  auto text = json::Encode(v);
  return text.ok() ? *text : "<unencodable>";
}

TEST(DocumentQuery, AgreesWithTheValueQuery) {
  const char* docs[] = {
      R"({"returnObj":{"results":[{"name":"a","id":1,"tags":{"k":"v"}},{"name":"b"},{"id":3},
          [{"name":"nested"}],"text"],"total":3},"statusCode":800,"list":[[1,2],[3,[4]],5,null]})",
      R"({"a":{"b":{"c":[0,1,2,3]}},"x":[],"y":{},"z":null})",
      R"([{"name":"top"},{"name":"list"}])",
  };
  const char* expressions[] = {
      "", "  ", "returnObj", "returnObj.results", "returnObj.results[].name", "returnObj.results[*].name",
      "returnObj.results[0]", "returnObj.results[-1]", "returnObj.results[9]", "returnObj.results[-9]",
      "returnObj.results[].tags.k", "list[]", "list[][]", "list[*]", "list[].foo", "a.b.c[2]",
      "a.b.c[].x", "x[].y", "y[].z", "z[].a", "missing.path[].x", "@", "@.a", "[].name", "[*].name",
      "[0].name", "a | b", "a.b | c[1]",
      // Outside the walked forms: evaluated on a Value.
      "returnObj.results[?id > `1`].name", "length(returnObj.results)", "returnObj.*", "{n: statusCode}",
      "[statusCode, returnObj.total]", "returnObj.results[0:2]", "sort_by(returnObj.results, &name)",
      "returnObj.results[].name | [0]", "a.b.c[].x[]",
      // Errors keep their words.
      "returnObj.", "foo(", "length(`1`)", "[?", "abs('x')",
  };
  for (const char* text : docs) {
    auto doc = json::Document::DecodeFirst(text);
    ASSERT_TRUE(doc.ok()) << text;
    json::Value value = doc->root().ToValue();
    for (const char* expression : expressions) {
      auto want = Apply(expression, value);
      auto got = Apply(expression, *doc);
      ASSERT_EQ(got.ok(), want.ok()) << expression;
      if (!want.ok()) {
        EXPECT_EQ(got.error().message(), want.error().message()) << expression;
        continue;
      }
      EXPECT_EQ(Text(Result(*got)), Text(*want)) << expression << " on " << text;
    }
  }
}

TEST(DocumentQuery, WalksPathsWithoutCopying) {
  auto doc = json::Document::DecodeFirst(R"({"returnObj":{"results":[{"name":"a"}]}})");
  ASSERT_TRUE(doc.ok());
  auto all = Apply("", *doc);
  ASSERT_TRUE(all.ok());
  EXPECT_TRUE(all->ref && *all->ref == doc->root());
  auto results = Apply("returnObj.results", *doc);
  ASSERT_TRUE(results.ok());
  EXPECT_TRUE(results->ref && *results->ref == doc->root().find("returnObj").find("results"));
}

// A projection whose copies pass the budget's fixed steps is left to the
// interpreter, which decides with the same budget whether it may go on;
// the walk stops copying there.
TEST(DocumentQuery, LeavesCostlyProjectionsToTheInterpreter) {
  // 100 lists of 100 numbers: 10,000 values to copy, past 1,000 steps.
  std::string list = "[1";
  for (int i = 1; i < 100; ++i) list += ",1";
  list += ']';
  std::string text = "{\"a\":[";
  for (int i = 0; i < 100; ++i) {
    if (i > 0) text += ',';
    text += "{\"b\":";
    text += list;
    text += '}';
  }
  text += "]}";
  auto doc = json::Document::DecodeFirst(text);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  json::Value value = doc->root().ToValue();
  struct {
    Budget budget;
    bool ok;
  } cases[] = {
      {{.steps = 1000, .steps_per_input_value = 16}, true},  // the answer's size allows more
      {{.steps = 1000, .steps_per_input_value = 0}, false},
      {{}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget.steps_per_input_value);
    auto want = Apply("a[].b", value, c.budget);
    auto got = Apply("a[].b", *doc, c.budget);
    ASSERT_EQ(want.ok(), c.ok);
    ASSERT_EQ(got.ok(), want.ok());
    if (want.ok()) {
      EXPECT_EQ(Text(Result(*got)), Text(*want));
    } else {
      EXPECT_EQ(got.error().message(), want.error().message());
    }
  }
}

}  // namespace
}  // namespace qelvo::query
