#include "pkg/core/request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pkg/base/strings.h"
#include "pkg/core/testing/fake_runtime.h"

namespace qelvo::core {
namespace {

const CryptoApi& Crypto() {
  auto api = LoadCrypto();
  EXPECT_TRUE(api.ok());
  return **api;
}

constexpr char kRequestId[] = "00000000-0000-4000-8000-000000000000";
constexpr char kDate[] = "20240102T030405Z";
constexpr char kEmptyDigest[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

ParamMap ExampleParams() { return {{"b", {"x y", "z/w"}}, {"a", {"1"}}}; }

TEST(Signing, StringToSignOfTheWorkedExample) {
  std::string text = stringToSign(Crypto(), EncodeQuery(ExampleParams()), std::nullopt, kDate, kRequestId);
  EXPECT_EQ(text,
            "qelvo-gwx-request-id:00000000-0000-4000-8000-000000000000\n"
            "gwx-date:20240102T030405Z\n"
            "\n"
            "a=1&b=x+y&b=z%2Fw\n" +
                std::string(kEmptyDigest));
}

TEST(Signing, NoQueryLeavesTheFourthLineEmpty) {
  std::string text = stringToSign(Crypto(), "", std::nullopt, kDate, kRequestId);
  EXPECT_TRUE(text.ends_with("\n\n\n" + std::string(kEmptyDigest))) << text;
  EXPECT_EQ(text, stringToSign(Crypto(), "", std::string(), kDate, kRequestId));
}

// Expected values come from the openssl command line, independently of this
// code (bash; ak, sk, date, id, query, body as arguments):
//   hex() { od -An -tx1 -v | tr -d ' \n'; }
//   hmac_hex() { openssl dgst -sha256 -mac HMAC -macopt "$1" -binary | hex; }
//   k1=$(printf '%s' "$date" | hmac_hex "key:$sk")
//   k2=$(printf '%s' "$ak" | hmac_hex "hexkey:$k1")
//   k3=$(printf '%s' "${date:0:8}" | hmac_hex "hexkey:$k2")
//   digest=$(printf '%s' "$body" | openssl dgst -sha256 -hex | sed 's/^.*= //')
//   printf 'qelvo-gwx-request-id:%s\ngwx-date:%s\n\n%s\n%s' "$id" "$date" "$query" "$digest" |
//     openssl dgst -sha256 -mac HMAC -macopt "hexkey:$k3" -binary | openssl base64 -A
struct SignatureCase {
  std::string query;
  std::optional<std::string> body;
  std::string signature;
};

TEST(Signing, MatchesVectorsComputedWithOpenSSL) {
  const SignatureCase cases[] = {
      {"a=1&b=x+y&b=z%2Fw", std::nullopt, "26mKRQuOZI9IIUCA5p10MHz9FSL5MemwOtvLmAHk1vw="},
      {"", R"({"name":"vm-1"})", "ol8XGFOBkDuO/BbwvBjPbTzO9kHxPgtoSEyDPtHMGA8="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(generateSignature(Crypto(), c.query, c.body, kDate, kRequestId, "AKIDEXAMPLE", "SKEXAMPLESECRET"),
              "AKIDEXAMPLE Headers=qelvo-gwx-request-id;gwx-date Signature=" + c.signature)
        << c.query;
  }
}

TEST(Signing, EmptyKeyGivesEmptyAuthorization) {
  EXPECT_EQ(generateSignature(Crypto(), "", std::nullopt, kDate, kRequestId, "", "sk"), "");
  EXPECT_EQ(generateSignature(Crypto(), "", std::nullopt, kDate, kRequestId, "ak", ""), "");
}

TEST(Signing, HmacSha256IsRFC4231) {
  // RFC 4231, test case 2.
  EXPECT_EQ(Hex(hmacSha256(Crypto(), "what do ya want for nothing?", "Jefe")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(sha256Hex(Crypto(), ""), kEmptyDigest);
}

TEST(QueryText, EscapesAndOrders) {
  struct Case {
    ParamMap params;
    std::string query;
  };
  const Case cases[] = {
      {{}, ""},
      {ExampleParams(), "a=1&b=x+y&b=z%2Fw"},
      {{{"b", {"2"}}, {"a", {"1"}}}, "a=1&b=2"},
      {{{"k", {"-_.~"}}}, "k=-_.~"},
      {{{"k", {"a*b+c=d&e"}}}, "k=a%2Ab%2Bc%3Dd%26e"},
      {{{"名", {"é"}}}, "%E5%90%8D=%C3%A9"},
      {{{"B", {"1"}}, {"a", {"2"}}, {"_", {"3"}}}, "B=1&_=3&a=2"},  // byte order
      {{{"k", {""}}}, "k="},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQuery(c.params), c.query);
}

TEST(AddParam, AppendsDefaultTextForms) {
  struct Case {
    json::Value value;
    std::string text;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {int64_t{-42}, "-42"},
      {1000000.0, "1e+06"},
      {0.00001, "1e-05"},
      {123456.0, "123456"},
      {2.5, "2.5"},
      {true, "true"},
      {false, "false"},
      {json::Array{1, "a", nullptr}, "[1 a <nil>]"},
      {json::Object{{"b", "x"}, {"a", 1}}, "map[a:1 b:x]"},
  };
  for (const auto& c : cases) {
    Request r;
    r.AddParam("k", c.value);
    EXPECT_EQ(r.Params, (ParamMap{{"k", {c.text}}})) << c.text;
  }
}

TEST(AddParam, NullAndNullReferenceAddNothing) {
  Request r;
  json::Value null;
  r.AddParam("k", null).AddParam("k", nullptr).AddParam("k", static_cast<const json::Value*>(nullptr));
  EXPECT_TRUE(r.Params.empty());
  json::Value five(5);
  r.AddParam("k", &five).AddParam("k", "x");
  EXPECT_EQ(r.Params, (ParamMap{{"k", {"5", "x"}}}));
}

TEST(Build, EncodesJsonBodiesOnly) {
  json::Value body = json::Object{{"tag", "<a&b>"}, {"n", 1.5}};
  struct Case {
    std::string contentType;
    bool sent;
  };
  const Case cases[] = {
      {"application/json", true},
      {"application/json; charset=utf-8", true},
      {"text/plain", false},
      {"Application/JSON", false},
  };
  for (const auto& c : cases) {
    auto built = NewQelvoRequestBuilder("ecs", "POST", "/v1/x", c.contentType).WithBody(body).Build();
    ASSERT_TRUE(built.ok()) << built.error().message();
    if (c.sent) {
      EXPECT_EQ(built->Body, R"({"n":1.5,"tag":"\u003ca\u0026b\u003e"})");
      EXPECT_EQ(built->headers().Get("Content-Type"), c.contentType);
    } else {
      EXPECT_FALSE(built->Body.has_value()) << c.contentType;
      EXPECT_TRUE(built->headers().empty()) << c.contentType;
    }
  }
}

TEST(Build, FailsOnNonFiniteNumbers) {
  for (double d : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    auto built = NewQelvoRequestBuilder("ecs", "POST", "/x", "application/json")
                     .WithBody(json::Object{{"v", d}})
                     .Build();
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().message().starts_with("failed to marshal request body to JSON: unsupported value: "))
        << built.error().message();
  }
}

TEST(Build, CopiesTheDescription) {
  auto built = NewQelvoRequestBuilder("ecs", "GET", "/v4/list", "application/json").Build();
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built->Method, "GET");
  EXPECT_EQ(built->UrlPath, "/v4/list");
  EXPECT_EQ(built->endpointName(), "ecs");
  EXPECT_FALSE(built->Body.has_value());
  EXPECT_TRUE(built->Params.empty());
}

class BuildRequestTest : public ::testing::Test {
 protected:
  Request Make(std::optional<json::Value> body) {
    auto builder = NewQelvoRequestBuilder("ecs", "POST", "/v1/x", "application/json")
                       .WithCredential(NewCredential("AKIDEXAMPLE", "SKEXAMPLESECRET"));
    if (body) builder.WithBody(*body);
    auto built = builder.Build();
    EXPECT_TRUE(built.ok());
    return built.value();
  }

  testing::FakeClock clock{testing::FixedWallTime(), {}, 0, {}};
  std::shared_ptr<const Runtime> runtime = testing::FakeRuntime(&clock);
};

TEST_F(BuildRequestTest, StampsAndSigns) {
  Request r = Make(std::nullopt);
  r.AddParam("b", "x y").AddParam("b", "z/w").AddParam("a", 1);
  auto http = r.buildRequest("https://ecs-global.example", *runtime);
  ASSERT_TRUE(http.ok()) << http.error().message();
  EXPECT_EQ(http->Method, "POST");
  EXPECT_EQ(http->Url, "https://ecs-global.example/v1/x?a=1&b=x+y&b=z%2Fw");
  // Every random byte is zero: the version and variant bits alone are set.
  EXPECT_EQ(http->Headers.Get("Qelvo-Gwx-Request-Id"), kRequestId);
  EXPECT_EQ(http->Headers.Get("Gwx-Date"), kDate);
  EXPECT_EQ(http->Headers.Get("Gwx-Authorization"),
            "AKIDEXAMPLE Headers=qelvo-gwx-request-id;gwx-date Signature=26mKRQuOZI9IIUCA5p10MHz9FSL5MemwOtvLmAHk1vw=");
  EXPECT_TRUE(http->Headers.Get("User-Agent").starts_with("qelvo-sdk-"));
  EXPECT_EQ(http->Headers.Values("Content-Length"), nullptr);
  EXPECT_FALSE(http->Body.has_value());
}

TEST_F(BuildRequestTest, BodyGetsLengthAndNoQueryNoQuestionMark) {
  Request r = Make(json::Object{{"name", "vm-1"}});
  auto http = r.buildRequest("https://h", *runtime);
  ASSERT_TRUE(http.ok());
  EXPECT_EQ(http->Url, "https://h/v1/x");
  EXPECT_EQ(http->Body, R"({"name":"vm-1"})");
  EXPECT_EQ(http->Headers.Get("Content-Length"), "15");
  EXPECT_EQ(http->Headers.Get("Content-Type"), "application/json");
  EXPECT_EQ(http->Headers.Get("Gwx-Authorization"),
            "AKIDEXAMPLE Headers=qelvo-gwx-request-id;gwx-date Signature=ol8XGFOBkDuO/BbwvBjPbTzO9kHxPgtoSEyDPtHMGA8=");
}

TEST_F(BuildRequestTest, OwnHeadersReplaceAddedOnes) {
  Request r = Make(json::Object{{"a", 1}});
  for (const char* name : {"qelvo-gwx-request-id", "gwx-authorization", "GWX-DATE", "user-agent", "content-length"}) {
    r.AddHeader(name, "mine");
  }
  r.AddHeader("x-extra", "kept");
  auto http = r.buildRequest("https://h", *runtime);
  ASSERT_TRUE(http.ok());
  for (const auto& [name, values] : http->Headers) {
    ASSERT_EQ(values.size(), 1u) << name;
    if (name != "X-Extra") {
      EXPECT_NE(values.front(), "mine") << name;
    }
  }
  EXPECT_EQ(http->Headers.Get("X-Extra"), "kept");
  EXPECT_TRUE(r.headers().Get("User-Agent") == "mine") << "buildRequest must not change the Request";
}

TEST_F(BuildRequestTest, EmptyKeysSendAnEmptyAuthorization) {
  auto built = NewQelvoRequestBuilder("ecs", "GET", "/x", "application/json").Build();
  auto http = built->buildRequest("https://h", *runtime);
  ASSERT_TRUE(http.ok());
  const auto* values = http->Headers.Values("Gwx-Authorization");
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(*values, std::vector<std::string>{""});
}

TEST_F(BuildRequestTest, EachCallHasItsOwnIdAndSignature) {
  Request r = Make(std::nullopt);
  auto first = r.buildRequest("https://h");
  auto second = r.buildRequest("https://h");
  ASSERT_TRUE(first.ok() && second.ok());
  std::string id = first->Headers.Get("Qelvo-Gwx-Request-Id");
  EXPECT_NE(id, second->Headers.Get("Qelvo-Gwx-Request-Id"));
  EXPECT_NE(first->Headers.Get("Gwx-Authorization"), second->Headers.Get("Gwx-Authorization"));
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
  EXPECT_TRUE(first->Headers.Get("Gwx-Authorization").starts_with("AKIDEXAMPLE "));
}

TEST_F(BuildRequestTest, RejectsWhatHttpCannotCarry) {
  Request r = Make(std::nullopt);
  r.Method = "GE T";
  auto bad = r.buildRequest("https://h", *runtime);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "net/http: invalid method \"GE T\"");
  r.Method = "GET";
  r.UrlPath = "/a\nb";
  bad = r.buildRequest("https://h", *runtime);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "parse \"https://h/a\\nb\": net/url: invalid control character in URL");
}

TEST(Formats, DateAndUuid) {
  EXPECT_EQ(FormatGwxDate(testing::FixedWallTime() + std::chrono::milliseconds(999)), kDate);
  std::array<unsigned char, 16> bytes;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(0xf0 + i);
  EXPECT_EQ(FormatUUIDv4(bytes), "f0f1f2f3-f4f5-46f7-b8f9-fafbfcfdfeff");
}

}  // namespace
}  // namespace qelvo::core
