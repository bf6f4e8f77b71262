#include <gtest/gtest.h>

#include "pkg/core/response.h"
#include "pkg/json/json.h"

namespace qelvo::core {
namespace {

Response Answer(int status, std::string body) {
  Response r;
  r.Response.StatusCode = status;
  r.Response.Body = std::move(body);
  return r;
}

// TakeDocument ends as Parse into an object does: the same object, or the
// same error.
TEST(TakeDocument, AgreesWithParseIntoAnObject) {
  struct Case {
    int status;
    const char* body;
  } cases[] = {
      {200, R"({"b":1,"a":{"x":[1,2]}})"},
      {200, R"({"a":1} trailing junk)"},
      {200, "null"},
      {200, "[1,2]"},
      {200, "\"text\""},
      {200, "12"},
      {200, ""},
      {200, "{\"a\":"},
      {204, "{}"},
      {400, R"({"statusCode":"900","message":"bad","error":"E1","returnObj":null})"},
      {500, "<html>"},
  };
  for (const auto& c : cases) {
    json::Object want;
    Status parsed = Answer(c.status, c.body).Parse(want);
    Response r = Answer(c.status, c.body);
    auto doc = r.TakeDocument();
    ASSERT_EQ(doc.ok(), parsed.ok()) << c.body;
    if (!parsed.ok()) {
      EXPECT_EQ(doc.error().message(), parsed.error().message()) << c.body;
      continue;
    }
    EXPECT_TRUE(doc->root().ToValue() == json::Value(want)) << c.body;
  }
}

}  // namespace
}  // namespace qelvo::core
