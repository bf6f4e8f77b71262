/*
 * Runs a loopback test server on a background thread that takes one connection at a time. Given
 * TLS files, it completes a handshake, reads HTTP-style requests framed by a blank line and
 * Content-Length, records each one, and replies with the script's answers in order. After the last
 * answer it closes, holds the connection or streams chunks without end. Without TLS it only holds
 * each connection open. Every wait polls in 50 ms ticks so the destructor's stop flag ends all
 * loops, and requests() copies the record under the mutex.
 */
#include "tests/fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace qelvo::e2e {

namespace {

constexpr int kTickMillis = 50;

// The port is left at zero, so the kernel picks a free one, and getsockname reads it back into
// *port.
int ListenLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 16) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// Whether fd has something to read within one tick.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, kTickMillis) > 0;
}

// A client that stops reading must not block a write forever.
void LimitSendWait(int fd) {
  timeval tv{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// An empty answer counts as written without calling SSL_write.
bool WriteAll(SSL* ssl, const std::string& bytes) {
  return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
}

}  // namespace

FaultServer::FaultServer(const TlsFiles& tls, FaultScript script) : script_(std::move(script)) {
  // With SIGPIPE ignored, writing to a peer that has gone fails with an error instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr || SSL_CTX_use_certificate_chain_file(ctx, tls.cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, tls.key.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("cannot load the fault server's certificate");
  }
  ctx_ = ctx;
  listener_ = ListenLoopback(&port_);
  for (std::string& answer : script_.answers) {
    // Replaces every "{self}" with the chosen port, so with port 41234 "x{self}" becomes "x41234".
    for (size_t at; (at = answer.find("{self}")) != std::string::npos;) answer.replace(at, 6, std::to_string(port_));
  }
  // Started only after the port and answers are final, since serve() reads both.
  thread_ = std::thread([this] { serve(); });
}

FaultServer::FaultServer() {
  listener_ = ListenLoopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

FaultServer::~FaultServer() {
  // The thread notices stop_ within a tick and is joined before its listener is closed.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::vector<std::string> FaultServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

void FaultServer::serve() {
  while (!stopping()) {
    if (!Readable(listener_)) continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    if (ctx_ == nullptr) {
      hold(client);
    } else {
      serveTls(client);
    }
    close(client);
  }
}

// Until the client goes or the server stops.
void FaultServer::hold(int client) const {
  char byte;
  while (!stopping()) {
    if (Readable(client) && recv(client, &byte, 1, MSG_PEEK) <= 0) return;
  }
}

void FaultServer::serveTls(int client) {
  LimitSendWait(client);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, client);
  std::string text;
  char buf[16384];
  auto readMore = [&] {
    // Checked before polling because OpenSSL may already hold decrypted bytes that the socket no
    // longer shows.
    while (SSL_pending(ssl) == 0 && !Readable(client)) {
      if (stopping()) return false;
    }
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n > 0) text.append(buf, static_cast<size_t>(n));
    return n > 0;
  };
  bool open = SSL_accept(ssl) == 1;
  while (open) {
    size_t headEnd;
    while ((headEnd = text.find("\r\n\r\n")) == std::string::npos && (open = readMore())) {
    }
    if (!open) break;
    headEnd += 4;
    size_t length = 0;
    // The match is case-sensitive and counts only inside the head. Its 18 characters are skipped
    // to reach the number.
    if (size_t at = text.find("\r\nContent-Length: "); at != std::string::npos && at < headEnd) {
      length = std::strtoul(text.c_str() + at + 18, nullptr, 10);
    }
    while (text.size() < headEnd + length && (open = readMore())) {
    }
    if (!open) break;
    {
      std::lock_guard lock(mu_);
      requests_.push_back(text.substr(0, headEnd + length));
    }
    // Bytes after this request stay for the next one on the same connection.
    text.erase(0, headEnd + length);
    // next_ survives across connections. With three answers, requests get answers 0 and 1, then
    // answer 2, which ends the exchange.
    bool last = next_ + 1 >= script_.answers.size();
    const std::string& answer = script_.answers.at(last ? script_.answers.size() - 1 : next_++);
    open = WriteAll(ssl, answer);
    if (!last || !open) continue;
    if (script_.after == AfterLast::kHold) hold(client);
    if (script_.after == AfterLast::kStreamChunks) {
      // One HTTP chunk: a hex size line "4000" followed by 16384 spaces.
      const std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
      while (!stopping() && WriteAll(ssl, chunk)) {
      }
    }
    break;
  }
  SSL_shutdown(ssl);
  SSL_free(ssl);
}

}  // namespace qelvo::e2e
