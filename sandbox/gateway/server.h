// The HTTPS front of the sandbox: serves the gateway on 127.0.0.1, carries
// out the delays and dropped connections that faults ask for, and logs one
// line per request.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>

#include "pkg/base/error.h"
#include "sandbox/gateway/certs.h"
#include "sandbox/gateway/gateway.h"

namespace qelvo::sandbox {

// How long a connection may take over each step, and how many are served at
// once; tests shorten them.
struct ServerLimits {
  // From a connection's start to the end of its first request (TLS
  // handshake, head and body), and from a later request's first byte to the
  // end of its body.
  std::chrono::milliseconds request{5000};
  // From an answer to the next request's first byte.
  std::chrono::milliseconds idle{5000};
  // Connections served at once, one worker each; later ones wait for a free
  // worker.
  size_t connections = 1024;
};

class Server {
 public:
  // log gets one line per request: time, method, host, path, status, reason.
  static Result<std::unique_ptr<Server>> New(const CertFiles& certs,
                                             std::shared_ptr<const Gateway> gateway,
                                             std::ostream& log, ServerLimits limits = {});
  ~Server();

  // Listens on 127.0.0.1:port; port 0 picks a free one. Returns the port.
  Result<int> Bind(int port);

  // Serves until Stop. Call after Bind, on one thread.
  Status Run();

  // Ends Run from any thread (also before Run starts); waiting delays end
  // early.
  void Stop();

 private:
  struct Impl;
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qelvo::sandbox
