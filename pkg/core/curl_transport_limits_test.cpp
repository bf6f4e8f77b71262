// The transport's own limits, with short settings so that they show in a
// second: the TLS handshake limit holds on its own and ends with the
// handshake, and the answer limit holds whatever the answer's form.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "pkg/core/curl_transport.h"
#include "pkg/core/testing/tls_fixture.h"

namespace qelvo::core {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using testing::ScopedEnv;

// The dial limit of 30 s keeps libcurl's single connect limit far above the handshake limit, since
// that limit is the sum of dial and handshake (31 s for a 1 s handshake). A failure near the
// handshake limit can then come only from the transport's own check.
CurlTransportOptions WithHandshakeLimit(Duration limit) {
  CurlTransportOptions o = testing::TrustingPki();
  o.TLSHandshakeTimeout = limit;
  o.DialTimeout = 30s;
  return o;
}

// A loopback port whose connections the kernel accepts and nobody serves.
class SilentListener {
 public:
  // Binding to port 0 lets the kernel pick a free loopback port, which getsockname then reads
  // back. Because the socket listens but never accepts, TCP connects complete in the backlog while
  // a TLS ClientHello never gets an answer.
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    listen(fd_, 4);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class TransportLimitsTest : public ::testing::Test {
 protected:
  // Proxy variables are held unset so that the exchanges go straight to the loopback servers.
  ScopedEnv proxies[4] = {{"HTTPS_PROXY", nullptr}, {"https_proxy", nullptr}, {"NO_PROXY", nullptr},
                          {"no_proxy", nullptr}};
  // Held unset by default, so the 1 GiB limit applies unless a case sets its own.
  ScopedEnv limit{"QELVO_MAX_ANSWER_BYTES", nullptr};
};

// The exchange limit is 30 s and the connect limit 31 s, so only the 1 s handshake limit can end
// this exchange. The message takes the net/http form, and the error is marked as a timeout.
TEST_F(TransportLimitsTest, HandshakeLimitHoldsBelowTheExchangeLimit) {
  SilentListener silent;
  CurlTransport transport(WithHandshakeLimit(1s));
  std::string url = "https://127.0.0.1:" + std::to_string(silent.port()) + "/";
  auto rsp = transport.RoundTrip(testing::RequestTo("GET", url), 30s);
  ASSERT_FALSE(rsp.ok());
  EXPECT_EQ(rsp.error().message(), "Get \"" + url + "\": net/http: TLS handshake timeout");
  const auto* net = rsp.error().As<NetError>();
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(net->timeout);
}

// The limit ends with the handshake: a server slower than it to answer is
// waited for.
TEST_F(TransportLimitsTest, HandshakeLimitDoesNotCoverTheWaitForTheAnswer) {
  HttpsServer server({{200, "late", {}, 1500ms}});
  CurlTransport transport(WithHandshakeLimit(1s));
  auto rsp = transport.RoundTrip(testing::RequestTo("GET", server.baseUrl() + "/"), 30s);
  ASSERT_TRUE(rsp.ok()) << rsp.error().message();
  EXPECT_EQ(rsp->Body, "late");
}

// The body alone is 4096 bytes, so a limit of 4096 fails because the status line and headers add
// to it. A limit of 1000000 leaves room for both, and 100 is below the body.
TEST_F(TransportLimitsTest, AnswerLimitCountsHeadersAndBody) {
  const std::string body(4096, 'x');
  struct Case {
    const char* limit;
    bool fits;
  };
  for (const Case& c : {Case{"1000000", true}, Case{"4096", false}, Case{"100", false}}) {
    SCOPED_TRACE(c.limit);
    ScopedEnv limit("QELVO_MAX_ANSWER_BYTES", c.limit);
    HttpsServer server({{200, body}});
    CurlTransport transport(WithHandshakeLimit(10s));
    auto rsp = transport.RoundTrip(testing::RequestTo("GET", server.baseUrl() + "/"), 10s);
    if (c.fits) {
      ASSERT_TRUE(rsp.ok()) << rsp.error().message();
      EXPECT_EQ(rsp->Body, body);
    } else {
      ASSERT_FALSE(rsp.ok());
      EXPECT_EQ(rsp.error().message(), "Get \"" + server.baseUrl() + "/\": the answer is larger than " +
                                           std::string(c.limit) +
                                           " bytes, the limit that QELVO_MAX_ANSWER_BYTES sets");
    }
  }
}

// Zero, a sign, a unit suffix, leading space and words are all refused. The check runs before any
// connection, so the server receives nothing.
TEST_F(TransportLimitsTest, AnswerLimitMustBeAPositiveNumberOfBytes) {
  for (const char* value : {"0", "-1", "1G", " 10", "ten"}) {
    SCOPED_TRACE(value);
    ScopedEnv limit("QELVO_MAX_ANSWER_BYTES", value);
    HttpsServer server({{200, "{}"}});
    CurlTransport transport(WithHandshakeLimit(10s));
    auto rsp = transport.RoundTrip(testing::RequestTo("GET", server.baseUrl() + "/"), 10s);
    ASSERT_FALSE(rsp.ok());
    EXPECT_EQ(rsp.error().message(), "Get \"" + server.baseUrl() + "/\": QELVO_MAX_ANSWER_BYTES=\"" +
                                         std::string(value) + "\" is not a positive whole number of bytes");
    EXPECT_TRUE(server.received().empty());
  }
}

}  // namespace
}  // namespace qelvo::core
