// Loopback servers for tests that go over real HTTPS: a throwaway CA and
// server certificate, a scriptable cpp-httplib HTTPS server, a TLS server
// that drops every connection, a CONNECT proxy and an HTTP/2 server.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pkg/core/curl_transport.h"
#include "pkg/core/http.h"

namespace qelvo::core::testing {

// A CA and a server certificate for localhost, ecs-global.localhost and
// 127.0.0.1, made once per process with the openssl command line.
struct TestPki {
  std::string dir;
  std::string caCert;
  std::string serverCert;
  std::string serverKey;
};
const TestPki& Pki();

// A request of method to url, with body when given.
HttpRequest RequestTo(std::string method, std::string url, std::optional<std::string> body = std::nullopt);
// Transport options that trust Pki()'s CA.
CurlTransportOptions TrustingPki();

// Sets an environment variable (or unsets it, for nullptr) until the end of
// the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_;
  std::string old_;
};

// What an answer should be.
struct Reply {
  Reply() = default;
  Reply(int status, std::string body, httplib::Headers headers = {},
        std::chrono::milliseconds delay = std::chrono::milliseconds(0))
      : status(status), body(std::move(body)), headers(std::move(headers)), delay(delay) {}

  int status = 200;
  std::string body;
  httplib::Headers headers;
  std::chrono::milliseconds delay{0};  // before answering
  // The body is announced whole, and the connection ends after this many
  // of its bytes, stalling first for stall.
  size_t cutAfter = std::string::npos;
  std::chrono::milliseconds stall{0};
};

// An HTTPS server on 127.0.0.1 answering every method and path with the
// next scripted reply (the last one repeats), and keeping what it received.
class HttpsServer {
 public:
  explicit HttpsServer(std::vector<Reply> replies);
  ~HttpsServer();

  int port() const { return port_; }
  // https://localhost:<port>
  std::string baseUrl() const;
  std::vector<httplib::Request> received() const;

 private:
  void handle(const httplib::Request& req, httplib::Response& res);

  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::deque<Reply> replies_;
  std::vector<httplib::Request> received_;
};

// A TLS server that reads each request whole (head and Content-Length
// body) and keeps its raw text; it then answers 200 with an empty body, or,
// when made dropping, closes the connection without answering.
class RawTlsServer {
 public:
  explicit RawTlsServer(bool dropping);
  ~RawTlsServer();
  int port() const { return port_; }
  int connections() const { return connections_; }
  std::vector<std::string> requests() const;

 private:
  void serve();

  bool dropping_;
  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// An HTTP proxy that serves CONNECT only, tunnelling every target to
// 127.0.0.1 on the target's port, one connection at a time.
class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  int port() const { return port_; }
  // "host:port" of every CONNECT seen.
  std::vector<std::string> targets() const;

 private:
  void serve();
  void tunnel(int client);

  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> targets_;
};

// nghttpd serving docroot over TLS with HTTP/2 only, on 127.0.0.1; not
// running when nghttpd is not installed.
class Http2Server {
 public:
  explicit Http2Server(const std::string& docroot);
  ~Http2Server();
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace qelvo::core::testing
