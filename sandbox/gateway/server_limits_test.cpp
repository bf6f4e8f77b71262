// The sandbox as a network service: silent or half-open connections neither
// stall other clients nor stay open for ever, and a port that another
// sandbox holds is refused, not shared.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <sstream>
#include <thread>

#include "pkg/testkit/temp_dir.h"
#include "sandbox/gateway/server.h"
#include "sandbox/testing/test_catalogue.h"
#include "sandbox/testing/test_https.h"
#include "sandbox/testing/test_signer.h"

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
  int fd() const { return fd_; }

  // Whether the server has ended the connection, without waiting.
  bool PeerClosed() const {
    char c;
    ssize_t n = recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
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

int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A TLS client that writes as slowly as it is told: one record a byte, as a
// client trickling its request would send it.
class TlsClient {
 public:
  TlsClient(int port, const std::string& ca_file) : ctx_(SSL_CTX_new(TLS_client_method())), fd_(ConnectLoopback(port)) {
    SSL_CTX_load_verify_locations(ctx_, ca_file.c_str(), nullptr);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    SSL_set_tlsext_host_name(ssl_, "demo-global.localhost");
    SSL_set1_host(ssl_, "demo-global.localhost");
    handshaken_ = fd_ >= 0 && SSL_connect(ssl_) == 1;
  }
  ~TlsClient() {
    SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
    SSL_CTX_free(ctx_);
  }
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  bool handshaken() const { return handshaken_; }

  bool Write(std::string_view text) { return SSL_write(ssl_, text.data(), static_cast<int>(text.size())) > 0; }

  // Writes the next byte of text that is due; false once the server has
  // cut the connection.
  bool WriteNextByte(std::string_view text) {
    if (sent_ == text.size()) return true;
    if (SSL_write(ssl_, text.data() + sent_, 1) <= 0 || PeerClosed()) return false;
    ++sent_;
    return true;
  }
  size_t sent() const { return sent_; }

  // Whether the server has shut the connection down, without waiting.
  bool PeerClosed() const {
    char c;
    ssize_t n = recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  // The answer's head and body, read until its Content-Length is complete;
  // empty when the connection ends first.
  std::string ReadAnswer() {
    std::string in;
    char buf[4096];
    for (;;) {
      size_t head_end = in.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        size_t at = in.find("Content-Length: ");
        size_t length = at == std::string::npos ? 0 : std::stoul(in.substr(at + 16));
        if (in.size() >= head_end + 4 + length) return in;
      }
      int n = SSL_read(ssl_, buf, sizeof buf);
      if (n <= 0) return "";
      in.append(buf, static_cast<size_t>(n));
    }
  }

  // Whether the server ends the connection before guard passes.
  bool ClosedByServer(std::chrono::seconds guard) {
    timeval tv{static_cast<time_t>(guard.count()), 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[512];
    for (;;) {
      int n = SSL_read(ssl_, buf, sizeof buf);
      if (n > 0) continue;
      return !(errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

 private:
  SSL_CTX* ctx_;
  int fd_;
  SSL* ssl_ = nullptr;
  bool handshaken_ = false;
  size_t sent_ = 0;
};

class ServerLimitsTest : public ::testing::Test {
 protected:
  virtual ServerLimits Limits() const { return {}; }

  void SetUp() override {
    // The clients below write on connections the server has cut.
    std::signal(SIGPIPE, SIG_IGN);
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
    auto server = Server::New(certs_, gateway, log_, Limits());
    EXPECT_TRUE(server.ok());
    return server ? std::move(*server) : nullptr;
  }

  HttpRequest ListRequest() {
    testing::Signed s = signer_;
    s.date = testing::DateText(std::chrono::system_clock::now());
    return testing::SignedRequest(s, "demo-global.localhost", "GET", "/v4/demo/items", {{"regionID", "r1"}}, "");
  }

  testing::HttpsAnswer ListItems() { return testing::SendHttps(port_, certs_.ca_cert.string(), ListRequest()); }

  // The list request as it goes on the wire.
  std::string ListRequestText() {
    HttpRequest request = ListRequest();
    std::string text = request.method + " " + request.target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : request.headers) text += name + ": " + value + "\r\n";
    return text + "\r\n";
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

// Deadlines short enough for a test; every step of a connection is cut
// once its deadline passes, whatever the client sends meanwhile.
class ServerDeadlinesTest : public ServerLimitsTest {
 protected:
  static constexpr auto kLimit = std::chrono::milliseconds(300);
  ServerLimits Limits() const override { return {kLimit, kLimit, 1024}; }

  // Writes text a byte every 20 ms until the server cuts the connection (or
  // all is sent, which at that pace takes far longer than the deadline).
  // Returns how long the connection lasted.
  std::chrono::steady_clock::duration TrickleUntilCut(TlsClient& client, const std::string& text) {
    auto start = std::chrono::steady_clock::now();
    while (client.sent() < text.size() && client.WriteNextByte(text)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::chrono::steady_clock::now() - start;
  }
};

TEST_F(ServerDeadlinesTest, ARequestTrickledAfterTheHandshakeIsCutAtItsDeadline) {
  TlsClient client(port_, certs_.ca_cert.string());
  ASSERT_TRUE(client.handshaken());
  std::string request = ListRequestText() + std::string(1000, ' ');
  auto lasted = TrickleUntilCut(client, request);
  EXPECT_LT(client.sent(), request.size());
  EXPECT_GE(lasted, kLimit - std::chrono::milliseconds(50));  // the handshake came first
  EXPECT_EQ(client.ReadAnswer(), "");
  EXPECT_EQ(ListItems().status, 200);
}

// The deadline of a later request on a kept-alive connection starts with its
// first byte, after an idle spell shorter than the idle limit.
TEST_F(ServerDeadlinesTest, ALaterRequestTrickledOnAKeptAliveConnectionIsCut) {
  TlsClient client(port_, certs_.ca_cert.string());
  ASSERT_TRUE(client.handshaken());
  ASSERT_TRUE(client.Write(ListRequestText()));
  EXPECT_NE(client.ReadAnswer().find("HTTP/1.1 200"), std::string::npos);
  std::string next = ListRequestText() + std::string(1000, ' ');
  auto lasted = TrickleUntilCut(client, next);
  EXPECT_LT(client.sent(), next.size());
  EXPECT_GE(lasted, kLimit);
}

TEST_F(ServerDeadlinesTest, AnIdleKeptAliveConnectionAndASlowHandshakeAreCut) {
  TlsClient idle(port_, certs_.ca_cert.string());
  ASSERT_TRUE(idle.handshaken());
  ASSERT_TRUE(idle.Write(ListRequestText()));
  EXPECT_NE(idle.ReadAnswer().find("HTTP/1.1 200"), std::string::npos);
  EXPECT_TRUE(idle.ClosedByServer(std::chrono::seconds(30)));

  // A ClientHello a byte at a time; each byte alone would satisfy the
  // per-read limit.
  RawConnection slow(port_);
  ASSERT_TRUE(slow.connected());
  std::string hello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
  hello += std::string(500, 'x');
  size_t sent = 0;
  for (; sent < hello.size(); ++sent) {
    if (send(slow.fd(), hello.data() + sent, 1, MSG_NOSIGNAL) != 1 || slow.PeerClosed()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(sent, hello.size());
}

// Two hundred connections that are slow (a byte every 0.5 s) or idle each
// hold a worker; a real call is still answered while every one of them is
// held, which a fixed pool smaller than that could not do.
class ServerManySlowClientsTest : public ServerLimitsTest {
 protected:
  ServerLimits Limits() const override { return {std::chrono::seconds(120), std::chrono::seconds(120), 1024}; }
};

TEST_F(ServerManySlowClientsTest, ARealCallIsAnsweredWhileTwoHundredSlowOrIdleConnectionsAreHeld) {
  constexpr int kEach = 100;
  std::vector<std::unique_ptr<RawConnection>> idle;
  std::vector<std::unique_ptr<TlsClient>> slow;
  for (int i = 0; i < kEach; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(idle.back()->connected());
    slow.push_back(std::make_unique<TlsClient>(port_, certs_.ca_cert.string()));
    ASSERT_TRUE(slow.back()->handshaken());
  }
  std::string request = ListRequestText();
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    while (!done) {
      for (auto& client : slow) client->WriteNextByte(request);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  auto answer = ListItems();
  bool all_held = true;
  for (auto& client : slow) all_held = all_held && !client->PeerClosed();
  for (auto& connection : idle) all_held = all_held && !connection->PeerClosed();
  done = true;
  trickle.join();
  EXPECT_EQ(answer.code, CURLE_OK);
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(all_held);
  auto stats = testing::SendHttps(port_, certs_.ca_cert.string(),
                                  {"GET", "/_sandbox/stats", {{"Host", "demo-global.localhost"}}, ""});
  EXPECT_EQ(stats.body, R"({"connections":)" + std::to_string(2 * kEach + 2) + R"(,"requests":1})");
}

}  // namespace
}  // namespace qelvo::sandbox
