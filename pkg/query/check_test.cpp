// Check refuses what cannot compile with the very error Apply would give,
// and lets through what only the data can judge.
#include <gtest/gtest.h>

#include "pkg/json/json.h"
#include "pkg/query/errors.h"
#include "pkg/query/query.h"

namespace qelvo::query {
namespace {

TEST(CheckTest, RefusesWhatCannotCompileWithApplysError) {
  const json::Value data = *json::Decode(R"({"a": "text"})");
  struct Case {
    const char* expression;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"returnObj.[instanceID", ErrorKind::kSyntax},
      {"a ||", ErrorKind::kSyntax},
      {"lenght(a)", ErrorKind::kUnknownFunction},
      {"length(a, a)", ErrorKind::kInvalidArity},
      {"merge()", ErrorKind::kInvalidArity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Status checked = Check(c.expression);
    ASSERT_FALSE(checked.ok());
    auto applied = Apply(c.expression, data);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(checked.error().message(), applied.error().message());
    const QueryError* detail = AsQueryError(checked.error());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->kind, c.kind);
  }
}

TEST(CheckTest, PassesWhatOnlyTheDataCanJudge) {
  for (const char* expression : {"", " \t ", "a", "abs(a)", "sort_by(@, &size)", "a.b.c"}) {
    SCOPED_TRACE(expression);
    EXPECT_TRUE(Check(expression).ok());
  }
}

}  // namespace
}  // namespace qelvo::query
