// The libcurl transport against servers on loopback.
#include "pkg/core/curl_transport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pkg/base/strings.h"
#include "pkg/core/client.h"
#include "pkg/core/retry_loop.h"
#include "pkg/core/testing/tls_fixture.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::core {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using testing::Reply;
using testing::RequestTo;
using testing::ScopedEnv;
using testing::TrustingPki;

// Every proxy variable the transport reads is held unset, so a test that wants a proxy sets only
// the one it means.
class TransportTest : public ::testing::Test {
 protected:
  ScopedEnv proxies[6] = {{"HTTPS_PROXY", nullptr}, {"https_proxy", nullptr}, {"HTTP_PROXY", nullptr},
                          {"http_proxy", nullptr},  {"NO_PROXY", nullptr},    {"no_proxy", nullptr}};
};

// A request as it crossed the wire.
struct RawRequest {
  std::string requestLine;
  std::vector<std::string> headerLines;
  std::string body;

  // Splits at the blank line that ends the head: what follows is the body, the first head line is
  // the request line and the rest are header lines. The loop also takes a last line with no CRLF
  // after it. For a head of a 14-character request line, a CRLF and a 7-character header, the
  // first pass ends at 14. The second finds no CRLF from 16, so end becomes 23, start moves to 25
  // and the loop stops. Expects text to hold the blank line.
  explicit RawRequest(const std::string& text) {
    size_t headEnd = text.find("\r\n\r\n");
    body = text.substr(headEnd + 4);
    std::string head = text.substr(0, headEnd);
    size_t start = 0;
    for (size_t end; (end = head.find("\r\n", start)) != std::string::npos || start < head.size(); start = end + 2) {
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(start, end - start);
      if (requestLine.empty()) {
        requestLine = line;
      } else {
        headerLines.push_back(line);
      }
    }
  }

  // Header lines whose name is name (compared without case).
  std::vector<std::string> Lines(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& line : headerLines) {
      // Both sides go through CanonicalHeaderKey, so host and Host match; a line with no colon is
      // compared whole.
      if (CanonicalHeaderKey(line.substr(0, line.find(':'))) == CanonicalHeaderKey(name)) found.push_back(line);
    }
    return found;
  }
};

// The cases pin down when Content-Length is sent: never for a bodyless GET or DELETE, as 0 for a
// bodyless POST and an empty PUT, and as the byte count for any body, GET included. No form
// Content-Type, Expect or Transfer-Encoding line may appear.
TEST_F(TransportTest, WireFormOfMethodsAndBodies) {
  testing::RawTlsServer server(/*dropping=*/false);
  std::string base = "https://localhost:" + std::to_string(server.port());
  CurlTransport transport(TrustingPki());
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::vector<std::string> contentLength;  // the header line, when one is sent
  };
  const Case cases[] = {
      {"GET", std::nullopt, {}},
      {"GET", R"({"a":1})", {"Content-Length: 7"}},  // an action's GET may carry a JSON body
      {"POST", std::nullopt, {"Content-Length: 0"}},
      {"PUT", "", {"Content-Length: 0"}},
      {"PATCH", "x", {"Content-Length: 1"}},
      {"DELETE", std::nullopt, {}},
      {"DELETE", R"([1])", {"Content-Length: 3"}},
  };
  // One transport serves all cases, and requests().back() is the exchange just made.
  for (const auto& c : cases) {
    auto rsp = transport.RoundTrip(RequestTo(c.method, base + "/m?q=1", c.body), 5s);
    ASSERT_TRUE(rsp.ok()) << c.method << ": " << rsp.error().message();
    EXPECT_EQ(rsp->StatusCode, 200);
    RawRequest got(server.requests().back());
    EXPECT_EQ(got.requestLine, c.method + " /m?q=1 HTTP/1.1");
    EXPECT_EQ(got.body, c.body.value_or("")) << c.method;
    EXPECT_EQ(got.Lines("Content-Length"), c.contentLength) << c.method;
    EXPECT_TRUE(got.Lines("Content-Type").empty()) << "libcurl must not add a form type";
    EXPECT_TRUE(got.Lines("Expect").empty());
    EXPECT_TRUE(got.Lines("Transfer-Encoding").empty());
  }
}

// An empty value goes out as the name and a colon with no space. A repeated name stays as separate
// lines in order, and a Content-Length the caller set is replaced by the body's real length of 2.
TEST_F(TransportTest, HeadersTravelAsGiven) {
  testing::RawTlsServer server(/*dropping=*/false);
  CurlTransport transport(TrustingPki());
  HttpRequest r = RequestTo("POST", "https://localhost:" + std::to_string(server.port()) + "/h", "{}");
  r.Headers.Add("Gwx-Authorization", "");
  r.Headers.Add("X-Multi", "a");
  r.Headers.Add("X-Multi", "b");
  r.Headers.Add("Content-Length", "999");  // libcurl counts the body itself
  r.Headers.Add("Content-Type", "application/json");
  ASSERT_TRUE(transport.RoundTrip(r, 5s).ok());
  RawRequest got(server.requests().back());
  EXPECT_EQ(got.Lines("Gwx-Authorization"), std::vector<std::string>{"Gwx-Authorization:"});
  EXPECT_EQ(got.Lines("X-Multi"), (std::vector<std::string>{"X-Multi: a", "X-Multi: b"}));
  EXPECT_EQ(got.Lines("Content-Length"), std::vector<std::string>{"Content-Length: 2"});
  EXPECT_EQ(got.Lines("Content-Type"), std::vector<std::string>{"Content-Type: application/json"});
}

// The server sends x-lower in lower case; finding it as X-Lower shows that the answer's names are
// stored canonical.
TEST_F(TransportTest, AnswersKeepTheirHeadersAndBody) {
  HttpsServer server({{201, "made", {{"X-Reply", "r1"}, {"x-lower", "r2"}}}});
  CurlTransport transport(TrustingPki());
  auto rsp = transport.RoundTrip(RequestTo("POST", server.baseUrl() + "/h", "{}"), 5s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  EXPECT_EQ(rsp->StatusCode, 201);
  EXPECT_EQ(rsp->Proto, "HTTP/1.1");
  EXPECT_EQ(rsp->Body, "made");
  EXPECT_EQ(rsp->Headers.Get("X-Reply"), "r1");
  EXPECT_EQ(rsp->Headers.Get("X-Lower"), "r2") << "response names are canonical";
}

// A CR LF inside a value is refused before any byte is sent, so the server receives nothing.
TEST_F(TransportTest, RejectsHeadersThatWouldSplitTheRequest) {
  HttpsServer server({{200, "{}"}});
  CurlTransport transport(TrustingPki());
  HttpRequest r = RequestTo("GET", server.baseUrl() + "/");
  r.Headers.Add("X-Evil", "a\r\nInjected: yes");
  auto rsp = transport.RoundTrip(r, 5s);
  ASSERT_FALSE(rsp.ok());
  EXPECT_EQ(rsp.error().message(),
            "Get \"" + server.baseUrl() + "/\": net/http: invalid header field value for \"X-Evil\"");
  EXPECT_TRUE(server.received().empty());
}

// The 302 points back to the same origin, so it is followed. Only the final response's headers are
// kept, so no Location remains.
TEST_F(TransportTest, FollowsRedirects) {
  HttpsServer server({{302, "", {{"Location", "/final"}}}, {200, "done"}});
  CurlTransport transport(TrustingPki());
  auto rsp = transport.RoundTrip(RequestTo("GET", server.baseUrl() + "/start"), 5s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  EXPECT_EQ(rsp->StatusCode, 200);
  EXPECT_EQ(rsp->Body, "done");
  EXPECT_EQ(rsp->Headers.Values("Location"), nullptr) << "only the final answer's headers";
  EXPECT_EQ(server.received().back().target, "/final");
}

// Three clients meet a server whose certificate comes from the test CA. The default client, with
// QELVO_CA_BUNDLE unset, does not trust it and fails with a final error before any request
// arrives. The one with Insecure set succeeds. The one given its own transport with default
// options fails, since Insecure only shapes the transport that New builds.
TEST_F(TransportTest, UntrustedCertificateIsRejected) {
  HttpsServer server({{200, "{}"}});
  ScopedEnv noBundle("QELVO_CA_BUNDLE", nullptr);
  Config config;
  Client client = New(config);
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", server.baseUrl()}).ok());
  auto request = NewQelvoRequestBuilder("ecs", "GET", "/x", "application/json").Build();
  auto response = client.RequestToEndpoint(Context(), request.value());
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().message().find("SSL certificate problem"), std::string::npos)
      << response.error().message();
  EXPECT_TRUE(IsFinal(response.error()));
  EXPECT_TRUE(server.received().empty());

  config = Config();
  config.Insecure = true;
  Client insecure = New(config);
  ASSERT_TRUE(insecure.RegisterEndpoint({"ecs", server.baseUrl()}).ok());
  EXPECT_TRUE(insecure.RequestToEndpoint(Context(), request.value()).ok());

  config = Config();
  config.Insecure = true;  // does not reach a transport the caller made
  config.Transport = std::make_shared<CurlTransport>(CurlTransportOptions());
  Client own = New(config);
  ASSERT_TRUE(own.RegisterEndpoint({"ecs", server.baseUrl()}).ok());
  EXPECT_FALSE(own.RequestToEndpoint(Context(), request.value()).ok());
}

// QELVO_CA_BUNDLE names the test CA's certificate file, so the client that the config builds
// trusts the server.
TEST_F(TransportTest, CABundleFromTheEnvironmentIsTrusted) {
  HttpsServer server({{200, "{}"}});
  ScopedEnv bundle("QELVO_CA_BUNDLE", testing::Pki().caCert.c_str());
  Config config;
  Client client = New(config);
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", server.baseUrl()}).ok());
  auto request = NewQelvoRequestBuilder("ecs", "GET", "/x", "application/json").Build();
  auto response = client.RequestToEndpoint(Context(), request.value());
  EXPECT_TRUE(response.ok()) << response.error().message();
}

// Each spelling gets a fresh proxy and transport, and the proxy must record exactly one target:
// the request's host and port.
TEST_F(TransportTest, ProxyFromEitherCaseOfHttpsProxy) {
  HttpsServer server({{200, "via proxy"}});
  std::string url = "https://ecs-global.localhost:" + std::to_string(server.port()) + "/p";
  for (const char* variable : {"HTTPS_PROXY", "https_proxy"}) {
    testing::ConnectProxy proxy;
    std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    ScopedEnv env(variable, proxyUrl.c_str());
    CurlTransport transport(TrustingPki());
    auto rsp = transport.RoundTrip(RequestTo("GET", url), 5s);
    ASSERT_TRUE(rsp.ok()) << variable << ": " << rsp.error().message();
    EXPECT_EQ(rsp->Body, "via proxy");
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{"ecs-global.localhost:" + std::to_string(server.port())})
        << variable;
  }
}

// HTTP_PROXY is for http URLs only, and no_proxy's entry localhost covers ecs-global.localhost, so
// both exchanges go direct. The proxy sees nothing and the server gets both requests.
TEST_F(TransportTest, NoProxyAndHttpProxyDoNotApplyToThisRequest) {
  HttpsServer server({{200, "direct"}});
  testing::ConnectProxy proxy;
  std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
  std::string url = "https://ecs-global.localhost:" + std::to_string(server.port()) + "/p";
  CurlTransport transport(TrustingPki());
  {
    ScopedEnv http("HTTP_PROXY", proxyUrl.c_str());  // for http:// URLs only
    ASSERT_TRUE(transport.RoundTrip(RequestTo("GET", url), 5s).ok());
  }
  {
    ScopedEnv https("HTTPS_PROXY", proxyUrl.c_str());
    ScopedEnv no("no_proxy", "example.com,localhost");
    ASSERT_TRUE(transport.RoundTrip(RequestTo("GET", url), 5s).ok());
  }
  EXPECT_TRUE(proxy.targets().empty());
  EXPECT_EQ(server.received().size(), 2u);
}

// The context is cancelled before RoundTrip, which reports context canceled and never connects.
TEST_F(TransportTest, ContextCancelledBeforeTheExchange) {
  HttpsServer server({{200, "{}"}});
  CurlTransport transport(TrustingPki());
  auto [ctx, cancel] = WithCancel(Context::Background());
  cancel();
  HttpRequest r = RequestTo("GET", server.baseUrl() + "/");
  r.context = ctx;
  auto rsp = transport.RoundTrip(r, 5s);
  ASSERT_FALSE(rsp.ok());
  EXPECT_EQ(rsp.error().message(), "Get \"" + server.baseUrl() + "/\": context canceled");
  EXPECT_TRUE(server.received().empty());
}

// The server goes away at the end of its scope, leaving a port that nothing listens on, so the
// connection is refused. The client marks that error final.
TEST_F(TransportTest, RefusedConnectionIsAFinalTransportError) {
  int port;
  {
    HttpsServer gone({{200, ""}});
    port = gone.port();
  }
  Config config;
  Client client = New(config);
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", "https://127.0.0.1:" + std::to_string(port)}).ok());
  auto request = NewQelvoRequestBuilder("ecs", "GET", "/x", "application/json").Build();
  auto response = client.RequestToEndpoint(Context(), request.value());
  ASSERT_FALSE(response.ok());
  EXPECT_TRUE(response.error().message().starts_with("Get \"https://127.0.0.1:")) << response.error().message();
  EXPECT_TRUE(IsFinal(response.error()));
}

// nghttpd speaks HTTP/2 only: an answer at all proves that h2 was offered by
// ALPN and chosen.
TEST_F(TransportTest, NegotiatesHttp2OverTls) {
  testkit::TempDir dir;
  std::string docroot = dir.path().string();
  std::ofstream(docroot + "/answer.json") << R"({"proto":"h2"})";
  testing::Http2Server server(docroot);
  if (!server.running()) GTEST_SKIP() << "nghttpd (Debian package nghttp2-server) is not installed";

  CurlTransport transport(TrustingPki());
  auto rsp = transport.RoundTrip(RequestTo("GET", "https://localhost:" + std::to_string(server.port()) + "/answer.json"), 5s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  EXPECT_EQ(rsp->StatusCode, 200);
  EXPECT_EQ(rsp->Proto, "HTTP/2.0");
  EXPECT_EQ(rsp->Body, R"({"proto":"h2"})");
}

}  // namespace
}  // namespace qelvo::core
