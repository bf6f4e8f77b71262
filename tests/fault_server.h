// A server on 127.0.0.1 that misbehaves on purpose, for the fault matrix of
// the end-to-end tests. Over TLS it reads each request (head and
// Content-Length body) and writes the next scripted answer as raw bytes, so
// that an answer can be cut, lie about its length or never end. Without TLS
// it accepts connections and never says a word: a server that does not
// speak TLS, or a place a request must never reach.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qelvo::e2e {

// What the server does after writing its last answer on a connection.
enum class AfterLast { kClose, kHold, kStreamChunks };

struct FaultScript {
  // One per request, in order; the last one repeats. Until the last, the
  // connection stays open for the next request. "{self}" in an answer
  // stands for the server's own port (a redirect back to it).
  std::vector<std::string> answers;
  AfterLast after = AfterLast::kClose;
};

struct TlsFiles {
  std::string cert;  // PEM chain
  std::string key;
};

class FaultServer {
 public:
  // A TLS server serving script.
  FaultServer(const TlsFiles& tls, FaultScript script);
  // A silent TCP listener.
  FaultServer();
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  int port() const { return port_; }
  int connections() const { return connections_; }
  // The raw text of every request read.
  std::vector<std::string> requests() const;

 private:
  void serve();
  void serveTls(int client);
  void hold(int client) const;
  bool stopping() const { return stop_; }

  void* ctx_ = nullptr;  // SSL_CTX*; none for the silent listener
  FaultScript script_;
  size_t next_ = 0;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace qelvo::e2e
