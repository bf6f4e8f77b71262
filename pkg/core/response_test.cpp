#include "pkg/core/response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "pkg/base/strings.h"

namespace qelvo::core {
namespace {

Response Answer(int status, std::string body) {
  Response r;
  r.Response.StatusCode = status;
  r.Response.Body = std::move(body);
  return r;
}

TEST(Parse, SuccessDecodesTheFirstValue) {
  struct Case {
    std::string body;
    json::Object want;
  };
  const Case cases[] = {
      {R"({"a":1})", {{"a", 1.0}}},
      {R"({"n":9007199254740993})", {{"n", 9007199254740992.0}}},  // nearest double
      {R"({"a":1}{"b":2})", {{"a", 1.0}}},
      {R"({"a":1} trailing junk)", {{"a", 1.0}}},
      {R"({"statusCode":"900","error":"ECS_0001","returnObj":null})",
       {{"statusCode", "900"}, {"error", "ECS_0001"}, {"returnObj", nullptr}}},
  };
  for (const auto& c : cases) {
    json::Object dest;
    Response r = Answer(200, c.body);
    ASSERT_TRUE(r.Parse(dest).ok()) << c.body;
    EXPECT_EQ(json::Value(dest), json::Value(c.want)) << c.body;
    ASSERT_TRUE(dest.empty() || !dest.begin()->second.is_int()) << "numbers must be doubles";
    EXPECT_EQ(r.Response.Body, c.body) << "the body stays readable";
  }
}

TEST(Parse, SuccessFailures) {
  struct Case {
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"", "unexpected end of JSON input"},
      {"<html>", "invalid character '<' looking for beginning of value"},
      {"[1,2]", "json: cannot unmarshal array into map"},
      {"\"text\"", "json: cannot unmarshal string into map"},
  };
  for (const auto& c : cases) {
    json::Object dest;
    Status st = Answer(204, c.body).Parse(dest);
    ASSERT_FALSE(st.ok()) << c.body;
    EXPECT_EQ(st.error().message(), c.error) << c.body;
  }
}

TEST(Parse, NullLeavesTheDestination) {
  json::Object dest{{"kept", true}};
  ASSERT_TRUE(Answer(200, "null").Parse(dest).ok());
  EXPECT_EQ(dest.size(), 1u);
  json::Value any = 7;
  ASSERT_TRUE(Answer(200, " null ").Parse(any).ok());
  EXPECT_EQ(any, json::Value(7));
  ASSERT_TRUE(Answer(200, "[1]").Parse(any).ok());
  EXPECT_EQ(any, json::Value(json::Array{1.0}));
}

TEST(Parse, OtherStatusesGiveTheServiceErrorDocument) {
  json::Object dest;
  Status st = Answer(500, R"({"message":"m"})").Parse(dest);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            R"({"statusCode":"","requestId":"","returnObj":null,"code":"","message":"m","gwxErrCode":"","error":""})");
  const auto* doc = st.error().As<ResponseError>();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Message, "m");
  EXPECT_TRUE(dest.empty());
}

TEST(Parse, ErrorDocumentFieldsAndKeys) {
  json::Value dest;
  Status st = Answer(400, R"({"statusCode":"800","StatusCode":"ignored","requestId":"r-1","returnObj":{"x":[1]},)"
                          R"("code":"C","message":"<m&>","gwxErrCode":"G","error":"E","extra":1})")
                  .Parse(dest);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            R"({"statusCode":"800","requestId":"r-1","returnObj":{"x":[1]},"code":"C",)"
            R"("message":"\u003cm\u0026\u003e","gwxErrCode":"G","error":"E"})");
}

TEST(Parse, ErrorDocumentThatCannotBeDecoded) {
  struct Case {
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"", "unexpected end of JSON input"},
      {"Service Unavailable", "invalid character 'S' looking for beginning of value"},
      {R"({"statusCode":800})", "json: cannot unmarshal number into ResponseError.statusCode of type string"},
      {"[]", "json: cannot unmarshal array into ResponseError"},
  };
  for (const auto& c : cases) {
    json::Value dest;
    Status st = Answer(502, c.body).Parse(dest);
    ASSERT_FALSE(st.ok()) << c.body;
    EXPECT_EQ(st.error().message(), c.error) << c.body;
    EXPECT_EQ(st.error().As<ResponseError>(), nullptr);
  }
}

TEST(ResponseError, UnencodableReturnObjectGivesEmptyText) {
  ResponseError e;
  e.ReturnObj = json::Object{{"x", std::nan("")}};
  EXPECT_EQ(e.Error(), "");
}

}  // namespace
}  // namespace qelvo::core
