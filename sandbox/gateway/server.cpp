#include "sandbox/gateway/server.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "sandbox/gateway/deadlines.h"
#include "sandbox/gateway/messages.h"
#include "sandbox/gateway/reply.h"
#include "sandbox/gateway/worker_pool.h"

namespace qelvo::sandbox {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

// A larger body is refused (413) instead of being held in memory.
constexpr size_t kMaxBody = 16 << 20;

// A stalled write of an answer ends the connection after this long.
constexpr time_t kWriteLimitSeconds = 5;

// A client that runs many calls (every page of a list, every poll of a wait)
// keeps one connection for all of them.
constexpr size_t kRequestsPerConnection = 1000;

constexpr std::string_view kStatsPath = "/_sandbox/stats";

// SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second
// sandbox share a port that a running one holds.
void ExclusivePort(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// A connection holds a worker from its start to its end, and the library
// bounds only each single read, so a client sending a byte now and then, or
// nothing, would hold it for ever. Each step of a connection has a deadline
// instead (ServerLimits), and the TLS callbacks and handlers that mark the
// steps run on the connection's worker, which knows its connection here.
struct Connection {
  enum class Step { kRequest, kHandling, kIdle };
  Deadlines& deadlines;
  const ServerLimits& limits;
  Deadlines::Id id;
  Step step = Step::kRequest;
};
thread_local Connection* t_connection = nullptr;

void ServeConnection(Deadlines& deadlines, const ServerLimits& limits, const std::function<void()>& serve) {
  Connection connection{deadlines, limits, deadlines.Open()};
  deadlines.Arm(connection.id, Deadlines::Clock::now() + limits.request);
  t_connection = &connection;
  serve();
  t_connection = nullptr;
  deadlines.Close(connection.id);
}

// The handshake starts before the client's first byte is read, with the
// socket known.
void OnTlsInfo(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_HANDSHAKE_START) && t_connection) {
    t_connection->deadlines.SetSocket(t_connection->id, SSL_get_fd(ssl));
  }
}

// The first record read after an answer starts the next request.
void OnTlsRecord(int write_p, int, int content_type, const void*, size_t, SSL*, void*) {
  Connection* c = t_connection;
  if (write_p || content_type != SSL3_RT_HEADER || !c || c->step != Connection::Step::kIdle) return;
  c->step = Connection::Step::kRequest;
  c->deadlines.Arm(c->id, Deadlines::Clock::now() + c->limits.request);
}

void RequestRead() {
  Connection* c = t_connection;
  if (!c) return;
  c->step = Connection::Step::kHandling;
  c->deadlines.Disarm(c->id);
}

void Answered() {
  Connection* c = t_connection;
  if (!c) return;
  c->step = Connection::Step::kIdle;
  c->deadlines.Arm(c->id, Deadlines::Clock::now() + c->limits.idle);
}

time_t WholeSecondsAtLeast(std::chrono::milliseconds limit) {
  return static_cast<time_t>((limit.count() + 999) / 1000);
}

// The library reads a request body only for POST, PUT, PATCH and DELETE, and
// then waits for the peer to close when there is no Content-Length; but a
// request without Content-Length or Transfer-Encoding has no body, and GET
// actions of the catalogue take a JSON body. So requests without a body are
// answered before the library reads anything, and the others are presented
// to it as POST, their method kept here for the handler on the same thread.
thread_local std::string t_method_with_body;

bool HasBody(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding") ||
         (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

HttpRequest FromHttplib(const httplib::Request& req, const std::string& method, std::string body) {
  HttpRequest request{method, req.target, {}, std::move(body)};
  for (const auto& [name, value] : req.headers) request.headers.emplace(name, value);
  return request;
}

// Log fields come from the network: control characters become "?" so a line
// stays one line.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out.empty() ? "-" : out;
}

bool IsStats(const HttpRequest& request) {
  std::string_view target = request.target;
  return request.method == "GET" && target.substr(0, target.find('?')) == kStatsPath;
}

// The library hands each accepted connection to its task queue once, so
// counting what is queued counts the connections.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  ConnectionQueue(const ServerLimits& limits, Deadlines& deadlines, std::atomic<uint64_t>& count)
      : limits_(limits), deadlines_(deadlines), pool_(limits.connections), count_(count) {}
  void enqueue(std::function<void()> fn) override {
    ++count_;
    pool_.Enqueue([this, fn = std::move(fn)] { ServeConnection(deadlines_, limits_, fn); });
  }
  void shutdown() override { pool_.Shutdown(); }

 private:
  const ServerLimits& limits_;
  Deadlines& deadlines_;
  WorkerPool pool_;
  std::atomic<uint64_t>& count_;
};

std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

struct Server::Impl {
  Impl(const CertFiles& certs, std::shared_ptr<const Gateway> gw, std::ostream& out, ServerLimits l)
      : limits(l), https(certs.server_cert.c_str(), certs.server_key.c_str()), gateway(std::move(gw)), log(out) {}

  httplib::Server::HandlerResponse PreRoute(const httplib::Request& req, httplib::Response& res) {
    if (!HasBody(req)) {
      RequestRead();
      Handle(req, req.method, res, "");
      return httplib::Server::HandlerResponse::Handled;
    }
    t_method_with_body = req.method;
    // The library's request object is not const; only its handler type is.
    const_cast<std::string&>(req.method) = "POST";
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // The library checks a Content-Length against the limit before reading,
  // but would read a chunked body whole; so the body is taken here, piece
  // by piece, and a chunked one is refused as soon as it passes the limit.
  void HandleWithBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    std::string body;
    bool too_large = false;
    read([&](const char* data, size_t size) {
      too_large = body.size() + size > kMaxBody;
      if (!too_large) body.append(data, size);
      return !too_large;
    });
    RequestRead();
    if (!too_large) return Handle(req, t_method_with_body, res, std::move(body));
    HttpRequest request = FromHttplib(req, t_method_with_body, "");
    Reply reply = ErrorReply(Reject(413, "RequestTooLarge", msg::BodyTooLarge(kMaxBody)), RequestIdOf(request));
    Log(request, reply);
    ++requests;
    res.status = reply.status;
    for (auto& [name, value] : reply.headers) res.set_header(name, value);
    // The rest of the body is never read, so the connection cannot carry
    // another request.
    res.set_header("Connection", "close");
    res.body = std::move(reply.body);
  }

  void Handle(const httplib::Request& req, const std::string& method, httplib::Response& res, std::string body) {
    HttpRequest request = FromHttplib(req, method, std::move(body));
    Reply reply = IsStats(request) ? StatsReply() : gateway->Handle(request);
    if (reply.delay.count() > 0) Wait(reply.delay);
    Log(request, reply);
    ++requests;
    if (reply.drop) {
      // Closing the socket under the TLS session makes the library's write of
      // the answer fail, so the client sees the connection end unanswered.
      if (req.ssl) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
      return;
    }
    res.status = reply.status;
    for (auto& [name, value] : reply.headers) res.set_header(name, value);
    res.body = std::move(reply.body);
  }

  // Unsigned and on any host, so a test can read it without a key; the
  // request asking is not counted yet, its connection is.
  Reply StatsReply() const {
    Reply reply;
    reply.body = msg::StatsBody(connections.load(), requests.load());
    reply.SetHeader("Content-Type", "application/json");
    reply.reason = std::string(msg::kStatsReason);
    return reply;
  }

  void Wait(std::chrono::milliseconds delay) {
    std::unique_lock lock(mu);
    stop_cv.wait_for(lock, delay, [this] { return stopping; });
  }

  void Log(const HttpRequest& request, const Reply& reply) {
    std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    std::string line = NowText() + " " + Printable(request.method) + " " +
                       Printable(request.Header("Host")) + " " + Printable(path) + " " +
                       (reply.drop ? std::string("-") : std::to_string(reply.status)) + " " +
                       Printable(reply.reason) + "\n";
    std::lock_guard lock(log_mu);
    log << line << std::flush;
  }

  // Declared before the server, whose workers use them until it ends.
  const ServerLimits limits;
  Deadlines deadlines;
  socket_t listener = INVALID_SOCKET;
  httplib::SSLServer https;
  std::shared_ptr<const Gateway> gateway;
  std::ostream& log;
  std::mutex log_mu;
  std::atomic<uint64_t> connections = 0;  // accepted since start
  std::atomic<uint64_t> requests = 0;     // answered since start

  std::mutex mu;  // guards the three flags below
  std::condition_variable stop_cv;
  bool stopping = false;
  bool run_started = false;
  bool run_done = false;
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() { Stop(); }

Result<std::unique_ptr<Server>> Server::New(const CertFiles& certs,
                                            std::shared_ptr<const Gateway> gateway,
                                            std::ostream& log, ServerLimits limits) {
  auto impl = std::make_unique<Impl>(certs, std::move(gateway), log, limits);
  if (!impl->https.is_valid()) return Error(std::string(msg::kServerInvalid));
  Impl* p = impl.get();
  p->https.set_payload_max_length(kMaxBody);
  // Answers are small and written in pieces: without this, Nagle's algorithm
  // meets the client's delayed acknowledgement and every answer waits ~40 ms.
  p->https.set_tcp_nodelay(true);
  p->https.set_socket_options([p](socket_t sock) {
    ExclusivePort(sock);
    p->listener = sock;
  });
  // The deadlines cut the connection; the library's own limits per read and
  // for idling only need to be no shorter.
  auto request_limit = std::chrono::duration_cast<std::chrono::microseconds>(p->limits.request);
  p->https.set_read_timeout(request_limit.count() / 1000000, request_limit.count() % 1000000);
  p->https.set_write_timeout(kWriteLimitSeconds, 0);
  p->https.set_keep_alive_timeout(WholeSecondsAtLeast(p->limits.idle));
  p->https.set_keep_alive_max_count(kRequestsPerConnection);
  p->https.set_logger([](const httplib::Request&, const httplib::Response&) { Answered(); });
  p->https.new_task_queue = [p] { return new ConnectionQueue(p->limits, p->deadlines, p->connections); };
  SSL_CTX_set_info_callback(p->https.ssl_context(), OnTlsInfo);
  SSL_CTX_set_msg_callback(p->https.ssl_context(), OnTlsRecord);
  p->https.set_pre_routing_handler(
      [p](const httplib::Request& req, httplib::Response& res) { return p->PreRoute(req, res); });
  p->https.Post(".*", [p](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& read) { p->HandleWithBody(req, res, read); });
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Result<int> Server::Bind(int port) {
  bool ok = port == 0 ? (port = impl_->https.bind_to_any_port(kLoopback)) > 0
                      : impl_->https.bind_to_port(kLoopback, port);
  if (!ok) return Error(msg::CannotListen(port));
  // The library's backlog of 5 drops connections that arrive together (a
  // client retries a dropped one after a second), so it is raised.
  ::listen(impl_->listener, SOMAXCONN);
  return port;
}

Status Server::Run() {
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->stopping) return Status::Ok();
    impl_->run_started = true;
  }
  bool ok = impl_->https.listen_after_bind();
  std::lock_guard lock(impl_->mu);
  impl_->run_done = true;
  if (!ok && !impl_->stopping) return Error(std::string(msg::kAcceptFailed));
  return Status::Ok();
}

void Server::Stop() {
  bool wait_for_listen;
  {
    std::lock_guard lock(impl_->mu);
    impl_->stopping = true;
    wait_for_listen = impl_->run_started;
  }
  impl_->stop_cv.notify_all();
  // The library ignores a stop that comes before its accept loop is running.
  while (wait_for_listen && !impl_->https.is_running()) {
    {
      std::lock_guard lock(impl_->mu);
      if (impl_->run_done) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl_->https.stop();
}

}  // namespace qelvo::sandbox
