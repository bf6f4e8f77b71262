// Large answers decoded while they arrive, against a server on loopback:
// the document is the one decoding the whole body gives, and an answer that
// is not one to read that way, or that stops short, is handled as ever.
#include "pkg/core/body_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "pkg/core/curl_transport.h"
#include "pkg/core/response.h"
#include "pkg/core/testing/tls_fixture.h"
#include "pkg/json/document.h"
#include "pkg/json/json.h"

namespace qelvo::core {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using testing::Reply;
using testing::RequestTo;
using testing::ScopedEnv;

CurlTransportOptions ReadingFrom(size_t bytes) {
  CurlTransportOptions o = testing::TrustingPki();
  o.DecodeWhileArrivingFrom = bytes;
  return o;
}

// An answer of many items, with texts that escape and CJK text, larger
// than one read from the connection.
std::string ListAnswer(int items) {
  std::string text = R"({"statusCode":800,"returnObj":{"results":[)";
  for (int i = 0; i < items; ++i) {
    if (i > 0) text += ',';
    text += R"({"name":"云主机-)" + std::to_string(i) + R"(","id":"ins-)" + std::to_string(i * 7919) +
            R"(","cpu":)" + std::to_string(i % 64) + R"(,"note":"a \"quoted\" \u00e9 line\n","on":true})";
  }
  return text + R"(],"totalCount":)" + std::to_string(items) + "}}";
}

class BodyReaderTest : public ::testing::Test {
 protected:
  ScopedEnv proxies[4] = {{"HTTPS_PROXY", nullptr}, {"https_proxy", nullptr}, {"NO_PROXY", nullptr},
                          {"no_proxy", nullptr}};
  ScopedEnv limit{"QELVO_MAX_ANSWER_BYTES", nullptr};
};

TEST_F(BodyReaderTest, ALargeAnswerIsTheDocumentTheWholeBodyGives) {
  const std::string body = ListAnswer(3000);
  HttpsServer server({{200, body}});
  CurlTransport transport(ReadingFrom(1000));
  auto rsp = transport.RoundTrip(RequestTo("GET", server.baseUrl() + "/"), 30s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  ASSERT_NE(rsp->Decoded, nullptr);
  EXPECT_EQ(rsp->Body, body);

  Response response{RequestTo("GET", server.baseUrl() + "/"), std::move(*rsp)};
  auto doc = response.TakeDocument();
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  auto whole = json::Document::DecodeFirst(body);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(json::Encode(doc->root()), json::Encode(whole->root()));
  EXPECT_EQ(doc->root().find("returnObj").find("results").size(), 3000u);
}

// Only successful answers of at least the size set are read as they come;
// a HEAD's announced length has no bytes behind it.
TEST_F(BodyReaderTest, WhichAnswersAreReadAsTheyCome) {
  const std::string body = ListAnswer(200);
  struct Case {
    const char* what;
    int status;
    const char* method;
    size_t from;
    bool read;
  };
  for (const Case& c : {Case{"large enough", 200, "GET", 1000, true}, Case{"created", 201, "POST", 1000, true},
                        Case{"smaller than the size set", 200, "GET", body.size() + 1, false},
                        Case{"never", 200, "GET", 0, false}, Case{"an error's answer", 404, "GET", 1000, false},
                        Case{"HEAD", 200, "HEAD", 1000, false}}) {
    SCOPED_TRACE(c.what);
    HttpsServer server({{c.status, body}});
    CurlTransport transport(ReadingFrom(c.from));
    auto rsp = transport.RoundTrip(RequestTo(c.method, server.baseUrl() + "/"), 30s);
    ASSERT_TRUE(rsp.ok()) << rsp.error().message();
    EXPECT_EQ(rsp->Decoded != nullptr, c.read);
  }
}

// An answer that is not a JSON document is left to the usual decoding,
// which words its error as ever.
TEST_F(BodyReaderTest, AnAnswerThatIsNoDocumentIsDecodedAsEver) {
  const std::string body = "<html>" + std::string(5000, 'x') + "</html>";
  HttpsServer server({{200, body}});
  CurlTransport transport(ReadingFrom(1000));
  auto rsp = transport.RoundTrip(RequestTo("GET", server.baseUrl() + "/"), 30s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  Response read{RequestTo("GET", server.baseUrl() + "/"), *rsp};
  rsp->Decoded = nullptr;
  Response decoded{RequestTo("GET", server.baseUrl() + "/"), *rsp};
  auto a = read.TakeDocument();
  auto b = decoded.TakeDocument();
  ASSERT_FALSE(a.ok());
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(a.error().message(), b.error().message());
}

// The connection ends before the announced length: the exchange fails as
// it always has, and the reader, waiting for bytes that never come, ends
// with it.
TEST_F(BodyReaderTest, AnAnswerCutShortFailsAndEndsTheReader) {
  const std::string body = ListAnswer(3000);
  Reply cut{200, body};
  cut.cutAfter = body.size() / 2;
  HttpsServer server({cut});
  CurlTransport transport(ReadingFrom(1000));
  auto rsp = transport.RoundTrip(RequestTo("GET", server.baseUrl() + "/"), 30s);
  ASSERT_FALSE(rsp.ok());
  const auto* net = rsp.error().As<NetError>();
  ASSERT_NE(net, nullptr) << rsp.error().message();
}

// A server that stalls halfway: the exchange's time limit ends it as a
// timeout, as ever, and the reader, waiting for the rest, ends with it.
TEST_F(BodyReaderTest, AnAnswerThatStallsTimesOutAndEndsTheReader) {
  const std::string body = ListAnswer(3000);
  Reply stalled{200, body};
  stalled.cutAfter = body.size() / 2;
  stalled.stall = 3s;
  HttpsServer server({stalled});
  CurlTransport transport(ReadingFrom(1000));
  auto rsp = transport.RoundTrip(RequestTo("GET", server.baseUrl() + "/"), 500ms);
  ASSERT_FALSE(rsp.ok());
  const auto* net = rsp.error().As<NetError>();
  ASSERT_NE(net, nullptr) << rsp.error().message();
  EXPECT_TRUE(net->timeout) << rsp.error().message();
}

// A redirect's answer is not read; the answer it leads to is.
TEST_F(BodyReaderTest, TheAnswerARedirectLeadsToIsRead) {
  const std::string body = ListAnswer(1000);
  HttpsServer server({{302, ListAnswer(500), {{"Location", "/final"}}}, {200, body}});
  CurlTransport transport(ReadingFrom(1000));
  auto rsp = transport.RoundTrip(RequestTo("GET", server.baseUrl() + "/"), 30s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  ASSERT_NE(rsp->Decoded, nullptr);
  Response response{RequestTo("GET", server.baseUrl() + "/"), std::move(*rsp)};
  auto doc = response.TakeDocument();
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(doc->root().find("returnObj").find("totalCount").as_double(), 1000);
}

// A copy of the answer holds other bytes than those read: its document is
// decoded from its own body.
TEST_F(BodyReaderTest, ACopyOfTheAnswerDecodesItsOwnBody) {
  const std::string body = ListAnswer(500);
  HttpsServer server({{200, body}});
  CurlTransport transport(ReadingFrom(1000));
  auto rsp = transport.RoundTrip(RequestTo("GET", server.baseUrl() + "/"), 30s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  HttpResponse copy = *rsp;
  Response response{RequestTo("GET", server.baseUrl() + "/"), copy};
  auto doc = response.TakeDocument();
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(doc->root().find("returnObj").find("totalCount").as_double(), 500);
  Response original{RequestTo("GET", server.baseUrl() + "/"), std::move(*rsp)};
  ASSERT_TRUE(original.TakeDocument().ok());
}

}  // namespace
}  // namespace qelvo::core
