// The sandbox as a network service: silent or half-open connections neither
// stall other clients nor stay open for ever, and a port that another
// sandbox holds is refused, not shared.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "sandbox/server.h"
#include "sandbox/test_catalogue.h"
#include "sandbox/test_https.h"
#include "sandbox/test_signer.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::sandbox {
namespace {

// A loopback TCP connection that says nothing unless told to.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  void Send(const std::string& bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size())); }

  // Whether the server closes the connection before guard passes; what it
  // sends first is read and ignored.
  bool ClosedByServer(std::chrono::seconds guard) {
    timeval tv{static_cast<time_t>(guard.count()), 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[512];
    for (;;) {
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;  // the guard passed
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

class ServerLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto certs = EnsureCertificates(tmp_.path(), {"demo-global.localhost"});
    ASSERT_TRUE(certs.ok()) << certs.error().message();
    certs_ = *certs;
    server_ = NewServer();
    ASSERT_NE(server_, nullptr);
    auto port = server_->Bind(0);
    ASSERT_TRUE(port.ok());
    port_ = *port;
    serving_ = std::thread([this] { EXPECT_TRUE(server_->Run().ok()); });
  }

  void TearDown() override {
    if (server_) server_->Stop();
    if (serving_.joinable()) serving_.join();
  }

  std::unique_ptr<Server> NewServer() {
    auto router = Router::Build(testing::TinyCatalogue(), [](const std::string&) {});
    EXPECT_TRUE(router.ok());
    if (!router) return nullptr;
    auto gateway = std::make_shared<const Gateway>(std::move(*router),
                                                   Credentials{{signer_.access_key, signer_.secret_key}});
    auto server = Server::New(certs_, gateway, log_);
    EXPECT_TRUE(server.ok());
    return server ? std::move(*server) : nullptr;
  }

  testing::HttpsAnswer ListItems() {
    testing::Signed s = signer_;
    s.date = testing::DateText(std::chrono::system_clock::now());
    return testing::SendHttps(
        port_, certs_.ca_cert.string(),
        testing::SignedRequest(s, "demo-global.localhost", "GET", "/v4/demo/items", {{"regionID", "r1"}}, ""));
  }

  testkit::TempDir tmp_;
  testing::Signed signer_;
  CertFiles certs_;
  std::ostringstream log_;
  std::unique_ptr<Server> server_;
  std::thread serving_;
  int port_ = 0;
};

TEST_F(ServerLimitsTest, IdleConnectionsDoNotStallARequest) {
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 32; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(idle.back()->connected());
  }
  auto start = std::chrono::steady_clock::now();
  auto answer = ListItems();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.code, CURLE_OK);
  EXPECT_EQ(answer.status, 200);
  // Served at once; a bound far above that, yet below the idle connections'
  // 5 s limit that a starved worker pool would make it wait for.
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(ServerLimitsTest, OneConnectionCarriesManyRequestsAndTheStatsCountThem) {
  testing::HttpsSession session(port_, certs_.ca_cert.string());
  constexpr int kRequests = 150;
  for (int i = 0; i < kRequests; ++i) {
    testing::Signed s = signer_;
    s.date = testing::DateText(std::chrono::system_clock::now());
    auto answer = session.Send(
        testing::SignedRequest(s, "demo-global.localhost", "GET", "/v4/demo/items", {{"regionID", "r1"}}, ""));
    ASSERT_EQ(answer.status, 200) << "request " << i;
  }
  // Unsigned; the asking request is not counted yet, its connection is.
  auto stats = session.Send({"GET", "/_sandbox/stats?x=1", {{"Host", "demo-global.localhost"}}, ""});
  EXPECT_EQ(stats.status, 200);
  EXPECT_EQ(stats.body, R"({"connections":1,"requests":150})");
  auto next = testing::SendHttps(port_, certs_.ca_cert.string(),
                                 {"GET", "/_sandbox/stats", {{"Host", "demo-global.localhost"}}, ""});
  EXPECT_EQ(next.body, R"({"connections":2,"requests":151})");
  EXPECT_NE(log_.str().find(" /_sandbox/stats 200 sandbox stats\n"), std::string::npos) << log_.str();
  // Another method or path is the gateway's.
  auto posted = session.Send({"POST", "/_sandbox/stats", {{"Host", "demo-global.localhost"}}, ""});
  EXPECT_EQ(posted.status, 401);
}

// 200,000 levels once overflowed a worker's stack in conversion and took the
// whole sandbox down.
TEST_F(ServerLimitsTest, ADeepBodyIsRefusedAndTheServerServesOn) {
  testing::Signed s = signer_;
  s.date = testing::DateText(std::chrono::system_clock::now());
  std::string body = R"({"regionID":"r","name":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  auto deep = testing::SendHttps(
      port_, certs_.ca_cert.string(),
      testing::SignedRequest(s, "demo-global.localhost", "POST", "/v4/demo/item/create", {}, body));
  EXPECT_EQ(deep.status, 400);
  EXPECT_NE(deep.body.find("nests deeper than 512"), std::string::npos) << deep.body.substr(0, 300);
  EXPECT_EQ(ListItems().status, 200);
}

// Without a Content-Length the body was read whole before any check.
TEST_F(ServerLimitsTest, AChunkedBodyIsRefusedOnceItPassesSixteenMiB) {
  struct Case {
    size_t size;
    long status;  // unsigned: 401 once the body is taken in
  };
  for (const Case& c : {Case{(16u << 20), 401}, Case{(16u << 20) + 1, 413}}) {
    HttpRequest request{"POST", "/v4/demo/item/create",
                        {{"Host", "demo-global.localhost"}, {"Transfer-Encoding", "chunked"}},
                        std::string(c.size, ' ')};
    auto answer = testing::SendHttps(port_, certs_.ca_cert.string(), request);
    EXPECT_EQ(answer.status, c.status) << c.size;
    if (c.status == 413) {
      EXPECT_NE(answer.body.find(R"("code":"RequestTooLarge")"), std::string::npos) << answer.body;
      EXPECT_NE(answer.body.find("larger than 16 MiB"), std::string::npos) << answer.body;
    }
  }
  EXPECT_EQ(ListItems().status, 200);
}

TEST_F(ServerLimitsTest, SilentAndHalfHandshakenConnectionsAreClosed) {
  RawConnection silent(port_);
  RawConnection half(port_);
  ASSERT_TRUE(silent.connected() && half.connected());
  half.Send(std::string("\x16\x03\x01\x02\x00\x01", 6));  // a ClientHello that never ends
  EXPECT_TRUE(silent.ClosedByServer(std::chrono::seconds(60)));
  EXPECT_TRUE(half.ClosedByServer(std::chrono::seconds(60)));
}

TEST_F(ServerLimitsTest, APortInUseIsRefused) {
  auto second = NewServer();
  ASSERT_NE(second, nullptr);
  auto bound = second->Bind(port_);
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error().message(), "cannot listen on 127.0.0.1:" + std::to_string(port_));
  EXPECT_EQ(ListItems().status, 200);  // the first one still serves
}

}  // namespace
}  // namespace qelvo::sandbox
