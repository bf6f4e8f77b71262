/*
 * Drives Gateway::Handle end to end with requests made by the test signer, against a small test
 * catalogue and a clock frozen at one instant, so each case gives a fixed result. The fixture
 * knows two credentials, one of which, AKFAULTY, carries a start-up 503 fault. Most tests are
 * tables of cases, checking the status and then the code or message read from the JSON error
 * document. The Signed helpers sign the exact method, host, path, parameters and body. A test that
 * edits a request afterwards therefore exercises the signature check.
 */
#include "sandbox/gateway/gateway.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "sandbox/testing/test_catalogue.h"
#include "sandbox/testing/test_signer.h"

namespace qelvo::sandbox {
namespace {

using nlohmann::json;
using Params = std::vector<std::pair<std::string, std::string>>;

// With the <service>-global.<domain> host form, this host addresses the demo service.
constexpr const char* kHost = "demo-global.localhost";

// A create body whose name nests levels arrays deep.
std::string Nested(size_t levels) {
  // Nested(511) puts 511 arrays inside the outer object, 512 levels in all. That extra level is
  // why the cases pass one less than the depth in their names.
  return R"({"regionID":"r","name":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

class GatewayTest : public ::testing::Test {
 public:
  // Router::Build gets a callback that discards warnings. The clock lambda always returns the same
  // instant, so only the signer's date decides staleness.
  GatewayTest()
      : gateway_(*Router::Build(testing::TinyCatalogue(), [](const std::string&) {}),
                 {{"AKTEST0001", "sk-test-secret"}, {"AKFAULTY", "sk-faulty"}},
                 {{"AKFAULTY", "503"}}, [] { return *ParseGwxDate("20240102T030405Z"); }) {}

  HttpRequest Signed(const std::string& method, const std::string& path, const Params& params,
                     const std::string& body = "", const std::string& host = kHost) {
    return testing::SignedRequest(signer_, host, method, path, params, body);
  }
  HttpRequest ListItems() { return Signed("GET", "/v4/demo/items", {{"regionID", "r1"}}); }
  // Changes only the keys, keeping the signer's date and request id, and signs a list request so
  // that the key alone decides the outcome.
  HttpRequest SignedWith(const std::string& access_key, const std::string& secret_key,
                         const std::string& path = "/v4/demo/items") {
    testing::Signed s = signer_;
    s.access_key = access_key;
    s.secret_key = secret_key;
    return testing::SignedRequest(s, kHost, "GET", path, {{"regionID", "r1"}}, "");
  }

  // These parse the body and return "" when the member is absent. They throw on a body that is not
  // a JSON object, so use them only on error documents.
  static std::string Code(const Reply& reply) {
    return json::parse(reply.body).value("code", "");
  }
  static std::string Message(const Reply& reply) {
    return json::parse(reply.body).value("message", "");
  }
  // Names are compared exactly here, unlike in Reply::SetHeader, so the tests pin the spelling the
  // gateway sends.
  static std::string HeaderOf(const Reply& reply, const std::string& name) {
    for (const auto& [n, v] : reply.headers) {
      if (n == name) return v;
    }
    return "";
  }

  testing::Signed signer_;
  Gateway gateway_;
};

TEST_F(GatewayTest, ChecksTheSignature) {
  struct Case {
    const char* name;
    std::function<HttpRequest(GatewayTest&)> make;
    int status;
    const char* code;
  };
  // signed_with changes the signer before signing, giving a correctly signed request with bad
  // inputs. altered edits an already signed request, so the signature no longer covers the edit.
  auto signed_with = [](std::function<void(testing::Signed&)> change) {
    return [change](GatewayTest& t) {
      testing::Signed s = t.signer_;
      change(s);
      return testing::SignedRequest(s, kHost, "GET", "/v4/demo/items", {{"regionID", "r1"}}, "");
    };
  };
  auto altered = [](std::function<void(HttpRequest&)> change) {
    return [change](GatewayTest& t) {
      HttpRequest r = t.ListItems();
      change(r);
      return r;
    };
  };
  // "stale date" is 80 minutes before the fixed clock and "future date" 20 minutes after it. Both
  // are correctly signed yet give StaleDate, so the allowed skew is under 20 minutes either way.
  // "body added" shows a GET's body is signed too.
  Case cases[] = {
      {"valid", altered([](HttpRequest&) {}), 200, ""},
      {"wrong secret", signed_with([](auto& s) { s.secret_key = "other"; }), 403, "SignatureMismatch"},
      {"unknown key", signed_with([](auto& s) { s.access_key = "AKNOBODY"; }), 401, "UnknownAccessKey"},
      {"stale date", signed_with([](auto& s) { s.date = "20240102T014405Z"; }), 403, "StaleDate"},
      {"future date", signed_with([](auto& s) { s.date = "20240102T032405Z"; }), 403, "StaleDate"},
      {"tampered query", altered([](auto& r) { r.target = "/v4/demo/items?regionID=r2"; }), 403,
       "SignatureMismatch"},
      {"query added", altered([](auto& r) { r.target += "&pageNo=2"; }), 403, "SignatureMismatch"},
      {"body added", altered([](auto& r) { r.body = "{}"; }), 403, "SignatureMismatch"},
      {"request id changed", altered([](auto& r) { r.headers["Qelvo-Gwx-Request-Id"] = "x-1"; }), 403,
       "SignatureMismatch"},
      {"date changed", altered([](auto& r) { r.headers["Gwx-Date"] = "20240102T030406Z"; }), 403,
       "SignatureMismatch"},
      {"no authorization", altered([](auto& r) { r.headers.erase("Gwx-Authorization"); }), 401,
       "MissingAuthorization"},
      {"empty authorization", altered([](auto& r) { r.headers["Gwx-Authorization"] = ""; }), 401,
       "MissingAuthorization"},
      {"malformed authorization", altered([](auto& r) { r.headers["Gwx-Authorization"] = "AKTEST0001"; }),
       401, "MalformedAuthorization"},
      {"no date", altered([](auto& r) { r.headers.erase("Gwx-Date"); }), 401, "MissingDate"},
      {"malformed date", altered([](auto& r) { r.headers["Gwx-Date"] = "2024-01-02"; }), 401,
       "MalformedDate"},
      {"no request id", altered([](auto& r) { r.headers.erase("Qelvo-Gwx-Request-Id"); }), 401,
       "MissingRequestId"},
  };
  // Only failures check the code: a 200 answer is the example, not an error document.
  for (auto& c : cases) {
    Reply reply = gateway_.Handle(c.make(*this));
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    if (c.status != 200) {
      EXPECT_EQ(Code(reply), c.code) << c.name;
    }
  }
}

TEST_F(GatewayTest, SignsTheCanonicalQueryWhateverTheOrderInTheUrl) {
  HttpRequest request = Signed("GET", "/v4/demo/items", {{"regionID", "r 1"}, {"pageNo", "2"}});
  // The target is replaced by hand-written text with %20 for the space. Success shows the check
  // uses the decoded, canonical query rather than the raw target.
  request.target = "/v4/demo/items?regionID=r%201&pageNo=2";
  EXPECT_EQ(gateway_.Handle(request).status, 200);
}

TEST_F(GatewayTest, HeaderNamesAnyCase) {
  HttpRequest signed_request = ListItems();
  HttpRequest request = signed_request;
  request.headers.clear();
  for (const auto& [name, value] : signed_request.headers) {
    std::string lower = name;
    // Every header is re-added under a lower-case name. Lookups such as Gwx-Authorization still
    // find them because Headers compares names without case.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.headers[lower] = value;
  }
  EXPECT_EQ(gateway_.Handle(request).status, 200);
}

TEST_F(GatewayTest, ErrorDocumentHasTheSevenKeysInOrder) {
  HttpRequest request = ListItems();
  request.headers["Gwx-Authorization"] = "";
  Reply reply = gateway_.Handle(request);
  // ordered_json keeps members in document order for items(); plain json would sort the keys.
  auto doc = nlohmann::ordered_json::parse(reply.body);
  std::vector<std::string> keys;
  for (const auto& [key, _] : doc.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"statusCode", "requestId", "returnObj", "code", "message",
                                            "gwxErrCode", "error"}));
  // returnObj is left out of the string check.
  for (const char* text_key : {"statusCode", "requestId", "code", "message", "gwxErrCode", "error"}) {
    EXPECT_TRUE(doc[text_key].is_string()) << text_key;
  }
  // The signed request id is echoed both in the body and in the qelvo-gwx-request-id header.
  EXPECT_EQ(doc["requestId"], signer_.request_id);
  EXPECT_EQ(doc["message"], "missing or empty Gwx-Authorization header");
  EXPECT_EQ(doc["gwxErrCode"], "GWX_UNAUTHORIZED");
  EXPECT_EQ(doc["error"], "Unauthorized");
  EXPECT_EQ(HeaderOf(reply, "Content-Type"), "application/json");
  EXPECT_EQ(HeaderOf(reply, "qelvo-gwx-request-id"), signer_.request_id);
}

TEST_F(GatewayTest, AnswersWithTheResponseExampleOrASmallSuccessDocument) {
  Reply list = gateway_.Handle(ListItems());
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, testing::kListItemsExample);
  EXPECT_EQ(list.reason, "demo ListItems");

  // Its example is prose, not a JSON object.
  Reply create = gateway_.Handle(
      Signed("POST", "/v4/demo/item/create", {}, R"({"regionID":"r1","name":"n"})"));
  ASSERT_EQ(create.status, 200);
  // The default document's statusCode is the number 800, not a string.
  json doc = json::parse(create.body);
  EXPECT_EQ(doc["statusCode"], 800);
  EXPECT_EQ(doc["message"], "success");
  EXPECT_EQ(doc["requestId"], signer_.request_id);
  EXPECT_EQ(doc["returnObj"], json::object());
}

TEST_F(GatewayTest, RoutesByServiceMethodAndPath) {
  // delete lives on its own demoeu endpoint, so the same path on the product's service is
  // UnknownAction. A port on the host is ignored. A trailing slash is not trimmed. A host without
  // the -global form gives UnknownService.
  struct Case {
    const char* name;
    HttpRequest request;
    int status;
    const char* code;
  } cases[] = {
      {"own endpoint", Signed("POST", "/v4/demo/item/delete", {}, "", "demoeu-global.localhost"), 200, ""},
      {"own endpoint, product's service", Signed("POST", "/v4/demo/item/delete", {}), 404, "UnknownAction"},
      {"second product on the service", Signed("GET", "/v4/other/ping", {}), 200, ""},
      {"host with port", Signed("GET", "/v4/other/ping", {}, "", "demo-global.localhost:8443"), 200, ""},
      {"unknown path", Signed("GET", "/v4/demo/nothing", {}), 404, "UnknownAction"},
      {"path with a trailing slash", Signed("GET", "/v4/other/ping/", {}), 404, "UnknownAction"},
      {"wrong method", Signed("POST", "/v4/demo/items", {{"regionID", "r1"}}), 405, "MethodNotAllowed"},
      {"unknown service", Signed("GET", "/v4/other/ping", {}, "", "nope-global.localhost"), 404,
       "UnknownService"},
      {"host without a service", Signed("GET", "/v4/other/ping", {}, "", "localhost:8443"), 404,
       "UnknownService"},
  };
  for (auto& c : cases) {
    Reply reply = gateway_.Handle(c.request);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    if (c.status != 200) {
      EXPECT_EQ(Code(reply), c.code) << c.name;
    }
  }
}

TEST_F(GatewayTest, WrongMethodNamesTheAllowedOne) {
  Reply reply = gateway_.Handle(Signed("POST", "/v4/demo/items", {}));
  // The 405 answer names the method the path does accept in its Allow header.
  EXPECT_EQ(HeaderOf(reply, "Allow"), "GET");
  EXPECT_EQ(Message(reply), "method POST not allowed at /v4/demo/items of service \"demo\": use GET");
}

TEST_F(GatewayTest, ChecksRequiredParameters) {
  // The no-body create reports both names in route order. A member sent in the query does not
  // count for the body. ping declares no parameters, so any object body passes. Nested(511) is 512
  // levels and passes, Nested(512) is 513 and fails, and 200,000 levels are refused by the depth
  // pre-check.
  struct Case {
    const char* name;
    HttpRequest request;
    int status;
    const char* message;
  } cases[] = {
      {"query missing", Signed("GET", "/v4/demo/items", {{"pageNo", "1"}}), 400,
       "missing required parameters: regionID (query)"},
      {"query empty value counts as given", Signed("GET", "/v4/demo/items", {{"regionID", ""}}), 200, nullptr},
      {"no body", Signed("POST", "/v4/demo/item/create", {}), 400,
       "missing required parameters: regionID (body), name (body)"},
      {"null member", Signed("POST", "/v4/demo/item/create", {}, R"({"regionID":null,"name":"n"})"), 400,
       "missing required parameters: regionID (body)"},
      {"body member sent in the query",
       Signed("POST", "/v4/demo/item/create", {{"regionID", "r1"}}, R"({"name":"n"})"), 400,
       "missing required parameters: regionID (body)"},
      {"optional left out", Signed("POST", "/v4/demo/item/create", {}, R"({"regionID":"r","name":"n"})"),
       200, nullptr},
      {"body not JSON", Signed("POST", "/v4/demo/item/create", {}, "name=n"), 400, nullptr},
      {"body an array", Signed("POST", "/v4/demo/item/create", {}, "[1]"), 400,
       "request body is not a JSON object"},
      {"no document: no checks", Signed("GET", "/v4/other/ping", {}, R"({"any":1})"), 200, nullptr},
      {"nested 512 deep", Signed("POST", "/v4/demo/item/create", {}, Nested(511)), 200, nullptr},
      {"nested 513 deep", Signed("POST", "/v4/demo/item/create", {}, Nested(512)), 400,
       "request body nests deeper than 512 arrays and objects"},
      {"nested 200,000 deep", Signed("POST", "/v4/demo/item/create", {}, Nested(200000)), 400,
       "request body nests deeper than 512 arrays and objects"},
  };
  for (auto& c : cases) {
    Reply reply = gateway_.Handle(c.request);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    if (c.message) {
      EXPECT_EQ(Message(reply), c.message) << c.name;
    }
  }
  Reply not_json = gateway_.Handle(Signed("POST", "/v4/demo/item/create", {}, "name=n"));
  EXPECT_EQ(Code(not_json), "InvalidBody");
  // Only the start of the message is pinned; the rest is nlohmann's parse error text, with its
  // bracketed tag removed.
  EXPECT_EQ(Message(not_json).rfind("request body is not JSON: parse error at line 1, column 2: ", 0), 0u)
      << Message(not_json);
}

TEST_F(GatewayTest, InjectsFaults) {
  auto with_fault = [&](const char* value) {
    HttpRequest request = ListItems();
    // The header is added after signing and authentication still succeeds, so the fault header is
    // outside the signature.
    request.headers["X-Qelvo-Sandbox-Fault"] = value;
    return gateway_.Handle(request);
  };
  // 404 works too: any status from 400 to 599 is injected, not only server errors, and only 429
  // gets Retry-After.
  for (int status : {429, 500, 503, 502, 404}) {
    Reply reply = with_fault(std::to_string(status).c_str());
    EXPECT_EQ(reply.status, status);
    EXPECT_EQ(Code(reply), "InjectedFault");
    EXPECT_EQ(HeaderOf(reply, "Retry-After"), status == 429 ? "1" : "") << status;
  }
  EXPECT_TRUE(with_fault("drop").drop);

  Reply nonjson = with_fault("nonjson");
  EXPECT_EQ(nonjson.status, 200);
  // With allow_exceptions false, parse returns a discarded value instead of throwing, which shows
  // the body is not JSON.
  EXPECT_TRUE(json::parse(nonjson.body, nullptr, false).is_discarded());

  Reply empty = with_fault("empty");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");

  Reply slow = with_fault("delay=25");
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.delay, std::chrono::milliseconds(25));
  EXPECT_EQ(slow.body, testing::kListItemsExample);

  // "delay=" has no digits, -1 and 60001 lie outside 0 to 60000, and matching is case-sensitive,
  // so "Drop" is refused.
  for (const char* bad : {"bogus", "600", "399", "delay=", "delay=-1", "delay=60001", "Drop"}) {
    Reply reply = with_fault(bad);
    EXPECT_EQ(reply.status, 400) << bad;
    EXPECT_EQ(Code(reply), "InvalidFault") << bad;
  }
}

TEST_F(GatewayTest, FaultsComeBeforeAnyCheck) {
  // The request is unsigned, with an unknown host and path, yet the header fault answers first.
  HttpRequest unsigned_request{"GET", "/nowhere", {{"Host", "x"}, {"X-Qelvo-Sandbox-Fault", "503"}}, ""};
  Reply reply = gateway_.Handle(unsigned_request);
  EXPECT_EQ(reply.status, 503);
  // No request id header was sent, so the gateway generated a 36-character id.
  EXPECT_EQ(json::parse(reply.body)["requestId"].get<std::string>().size(), 36u);  // made up
}

// AKFAULTY is given the fault 503 at start-up.
TEST_F(GatewayTest, KeyFaultAppliesOnceTheKeyIsAuthentic) {
  Reply faulty = gateway_.Handle(SignedWith("AKFAULTY", "sk-faulty"));
  EXPECT_EQ(faulty.status, 503);
  EXPECT_EQ(Code(faulty), "InjectedFault");
  EXPECT_EQ(Message(faulty), "fault injected by --fault for access key \"AKFAULTY\": 503");
  EXPECT_EQ(json::parse(faulty.body)["requestId"], signer_.request_id);

  // A wrong secret is refused as usual because the key fault waits for authentication. An unknown
  // path still gets the fault because it comes before routing.
  struct Case {
    const char* name;
    HttpRequest request;
    int status;
    const char* code;
  } cases[] = {
      {"wrong secret", SignedWith("AKFAULTY", "guess"), 403, "SignatureMismatch"},
      {"unknown path: the fault comes before the route", SignedWith("AKFAULTY", "sk-faulty", "/v4/none"),
       503, "InjectedFault"},
      {"another key", SignedWith("AKTEST0001", "sk-test-secret"), 200, ""},
  };
  for (auto& c : cases) {
    Reply reply = gateway_.Handle(c.request);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    if (c.status != 200) {
      EXPECT_EQ(Code(reply), c.code) << c.name;
    }
  }

  HttpRequest with_header = SignedWith("AKFAULTY", "sk-faulty");
  // With both kinds of fault, the header's 429 wins because Handle answers it before Answer
  // authenticates.
  with_header.headers["X-Qelvo-Sandbox-Fault"] = "429";
  EXPECT_EQ(gateway_.Handle(with_header).status, 429) << "the header's fault comes first";
}

TEST(GatewayKeyFaults, EachKindByKey) {
  Credentials keys{{"AKDELAY", "s"}, {"AKDROP", "s"}, {"AKNONJSON", "s"}, {"AKEMPTY", "s"}};
  // A separate gateway gives each remaining fault kind its own key, all with the secret "s".
  KeyFaults faults{{"AKDELAY", "delay=25"}, {"AKDROP", "drop"}, {"AKNONJSON", "nonjson"}, {"AKEMPTY", "empty"}};
  Gateway gateway(*Router::Build(testing::TinyCatalogue(), [](const std::string&) {}), keys, faults,
                  [] { return *ParseGwxDate("20240102T030405Z"); });
  auto call = [&](const std::string& access_key, const std::string& path = "/v4/demo/items") {
    testing::Signed s{access_key, "s"};
    return gateway.Handle(testing::SignedRequest(s, kHost, "GET", path, {{"regionID", "r1"}}, ""));
  };

  Reply slow = call("AKDELAY");
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.delay, std::chrono::milliseconds(25));
  EXPECT_EQ(slow.body, testing::kListItemsExample);
  // A key's delay applies to a refusal as well: the unknown path answers 404 with the 25 ms delay.
  Reply slow_refusal = call("AKDELAY", "/v4/none");
  EXPECT_EQ(slow_refusal.status, 404);
  EXPECT_EQ(slow_refusal.delay, std::chrono::milliseconds(25));

  EXPECT_TRUE(call("AKDROP").drop);
  Reply nonjson = call("AKNONJSON");
  EXPECT_EQ(nonjson.status, 200);
  EXPECT_TRUE(json::parse(nonjson.body, nullptr, false).is_discarded());
  Reply empty = call("AKEMPTY");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");
  // The reason names the key and the value as given at start-up.
  EXPECT_EQ(empty.reason, "fault injected by --fault for access key \"AKEMPTY\": empty");
}

}  // namespace
}  // namespace qelvo::sandbox
