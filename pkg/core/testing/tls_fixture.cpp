#include "pkg/core/testing/tls_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "pkg/testkit/process.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::core::testing {

namespace {

// Runs openssl with args; a failed step throws with what openssl said.
void Openssl(const std::vector<std::string>& args) {
  testkit::Env env;
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  testkit::ProcessResult r = testkit::RunProcess(testkit::FindOnPath("openssl"), args, env);
  if (r.exit_code != 0) throw std::runtime_error("test setup failed: openssl " + args.front() + ": " + r.err);
}

struct PkiHolder {
  testkit::TempDir dir;
  TestPki pki;
  PkiHolder() {
    pki.dir = dir.path().string();
    auto in_dir = [this](const char* name) { return pki.dir + "/" + name; };
    pki.caCert = in_dir("ca.pem");
    pki.serverCert = in_dir("server.pem");
    pki.serverKey = in_dir("server.key");
    std::ofstream(in_dir("server.ext"))
        << "subjectAltName=DNS:localhost,DNS:ecs-global.localhost,IP:127.0.0.1\n"
           "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> ca = {"req", "-x509"};
    ca.insert(ca.end(), ec.begin(), ec.end());
    ca.insert(ca.end(), {"-keyout", in_dir("ca.key"), "-out", pki.caCert, "-days", "2", "-subj", "/CN=qelvo test CA",
                         "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"});
    Openssl(ca);
    std::vector<std::string> request = {"req"};
    request.insert(request.end(), ec.begin(), ec.end());
    request.insert(request.end(), {"-keyout", pki.serverKey, "-out", in_dir("server.csr"), "-subj", "/CN=localhost"});
    Openssl(request);
    Openssl({"x509", "-req", "-in", in_dir("server.csr"), "-CA", pki.caCert, "-CAkey", in_dir("ca.key"),
             "-CAcreateserial", "-out", pki.serverCert, "-days", "2", "-extfile", in_dir("server.ext")});
  }
};

// Looks without reaping, so that the destructor still owns the pid.
bool StillRunning(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// A listening TCP socket on 127.0.0.1 with a port the system picked.
int ListenLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 16) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits up to 50 ms for a connection; -1 when none came.
int AcceptWithin50ms(int listener) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 50) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void SetReceiveTimeout(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// The head of a request and as many body bytes as its Content-Length says.
std::string ReadRequest(SSL* ssl) {
  std::string text;
  char buf[4096];
  auto readMore = [&] {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n > 0) text.append(buf, static_cast<size_t>(n));
    return n > 0;
  };
  while (text.find("\r\n\r\n") == std::string::npos) {
    if (!readMore()) return text;
  }
  size_t headEnd = text.find("\r\n\r\n") + 4;
  size_t length = 0;
  if (size_t at = text.find("\r\nContent-Length: "); at != std::string::npos && at < headEnd) {
    length = std::strtoul(text.c_str() + at + 18, nullptr, 10);
  }
  while (text.size() < headEnd + length && readMore()) {
  }
  return text;
}

}  // namespace

const TestPki& Pki() {
  static const PkiHolder holder;
  return holder.pki;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

HttpsServer::HttpsServer(std::vector<Reply> replies)
    : server_(Pki().serverCert.c_str(), Pki().serverKey.c_str()), replies_(replies.begin(), replies.end()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Patch(".*", handler);
  server_.Delete(".*", handler);
  server_.set_keep_alive_timeout(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot start the HTTPS server");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is lost on a server whose loop has not started yet.
  auto deadline = std::chrono::steady_clock::now() + testkit::kHangGuard;
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HttpsServer::~HttpsServer() {
  server_.stop();
  thread_.join();
}

std::string HttpsServer::baseUrl() const { return "https://localhost:" + std::to_string(port_); }

std::vector<httplib::Request> HttpsServer::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

void HttpsServer::handle(const httplib::Request& req, httplib::Response& res) {
  Reply reply;
  {
    std::lock_guard lock(mu_);
    received_.push_back(req);
    reply = replies_.front();
    if (replies_.size() > 1) replies_.pop_front();
  }
  std::this_thread::sleep_for(reply.delay);
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name.c_str(), value);
  if (reply.cutAfter >= reply.body.size()) {
    res.set_content(reply.body, "application/json");
    return;
  }
  res.set_content_provider(reply.body.size(), "application/json",
                           [body = reply.body, cut = reply.cutAfter, stall = reply.stall](
                               size_t offset, size_t length, httplib::DataSink& sink) {
                             if (offset >= cut) {
                               std::this_thread::sleep_for(stall);
                               return false;  // httplib then closes the connection
                             }
                             sink.write(body.data() + offset, std::min(length, cut - offset));
                             return true;
                           });
}

RawTlsServer::RawTlsServer(bool dropping) : dropping_(dropping), listener_(ListenLoopback(&port_)) {
  thread_ = std::thread([this] { serve(); });
}

RawTlsServer::~RawTlsServer() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

std::vector<std::string> RawTlsServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

void RawTlsServer::serve() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate_chain_file(ctx, Pki().serverCert.c_str());
  SSL_CTX_use_PrivateKey_file(ctx, Pki().serverKey.c_str(), SSL_FILETYPE_PEM);
  while (!stop_) {
    int fd = AcceptWithin50ms(listener_);
    if (fd < 0) continue;
    ++connections_;
    SetReceiveTimeout(fd, 5);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string text = ReadRequest(ssl);
      {
        std::lock_guard lock(mu_);
        requests_.push_back(text);
      }
      if (!dropping_) {
        const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        SSL_write(ssl, ok.data(), static_cast<int>(ok.size()));
        SSL_shutdown(ssl);
      }
    }
    SSL_free(ssl);
    close(fd);  // when dropping: no answer, no close_notify, the connection just ends
  }
  SSL_CTX_free(ctx);
}

ConnectProxy::ConnectProxy() : port_(0), listener_(ListenLoopback(&port_)) {
  thread_ = std::thread([this] { serve(); });
}

ConnectProxy::~ConnectProxy() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mu_);
  return targets_;
}

void ConnectProxy::serve() {
  while (!stop_) {
    int client = AcceptWithin50ms(listener_);
    if (client < 0) continue;
    tunnel(client);
    close(client);
  }
}

void ConnectProxy::tunnel(int client) {
  SetReceiveTimeout(client, 5);
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && read(client, &c, 1) == 1) head += c;
  // "CONNECT host:port HTTP/1.1"
  size_t first = head.find(' ');
  size_t second = head.find(' ', first + 1);
  if (head.rfind("CONNECT ", 0) != 0 || second == std::string::npos) return;
  std::string target = head.substr(first + 1, second - first - 1);
  {
    std::lock_guard lock(mu_);
    targets_.push_back(target);
  }
  int upstream = ConnectLoopback(std::atoi(target.substr(target.rfind(':') + 1).c_str()));
  if (upstream < 0) return;
  const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
  if (write(client, established.data(), established.size()) < 0) {
    close(upstream);
    return;
  }
  char buf[16384];
  pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
  while (!stop_) {
    if (poll(fds, 2, 50) <= 0) continue;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      done = n <= 0 || write(fds[1 - i].fd, buf, static_cast<size_t>(n)) != n;
    }
    if (done) break;
  }
  close(upstream);
}

Http2Server::Http2Server(const std::string& docroot) {
  const char* binary = "/usr/sbin/nghttpd";
  if (access(binary, X_OK) != 0) return;
  close(ListenLoopback(&port_));  // a free port, for nghttpd to take
  std::string port = std::to_string(port_);
  testkit::FileActions f;
  posix_spawn_file_actions_addopen(&f.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&f.actions, 2, "/dev/null", O_WRONLY, 0);
  try {
    pid_ = testkit::Spawn(binary, {"-a", "127.0.0.1", "-d", docroot, port, Pki().serverKey, Pki().serverCert}, {},
                          f.actions);
  } catch (const std::system_error&) {
    return;
  }
  // Until it listens, or has ended (the test's request then fails and says so).
  auto deadline = std::chrono::steady_clock::now() + testkit::kHangGuard;
  while (std::chrono::steady_clock::now() < deadline && StillRunning(pid_)) {
    int fd = ConnectLoopback(port_);
    if (fd >= 0) {
      close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Http2Server::~Http2Server() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

HttpRequest RequestTo(std::string method, std::string url, std::optional<std::string> body) {
  HttpRequest r;
  r.Method = std::move(method);
  r.Url = std::move(url);
  r.Body = std::move(body);
  return r;
}

CurlTransportOptions TrustingPki() {
  CurlTransportOptions o;
  o.CABundle = Pki().caCert;
  return o;
}

}  // namespace qelvo::core::testing
