// The client: sends built requests to registered endpoints, with hooks
// around each call and retries under its retry settings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/core/config.h"
#include "pkg/core/context.h"
#include "pkg/core/endpoint.h"
#include "pkg/core/http.h"
#include "pkg/core/request.h"
#include "pkg/core/response.h"
#include "pkg/core/retry.h"

namespace qelvo::core {

// A transport with the overall limit of one exchange.
struct HttpClient {
  std::shared_ptr<core::Transport> transport;
  Duration timeout{0};

  Result<HttpResponse> Do(const HttpRequest& request) const { return transport->RoundTrip(request, timeout); }
};

class Client {
 public:
  // Register of the client's registry: adds, never replaces.
  Status RegisterEndpoint(const Endpoint& endpoint);

  // Resolves the request's endpoint, signs the request once and sends it.
  // Fails with "endpoint registry is nil", "no endpoint registered for name:
  // <name>", an error of buildRequest, a transport error, or the RetryError
  // of an answer that is not a success ("status(<n>) body: <body>", marked
  // final for statuses that are not retried). A Response comes only with a
  // successful last attempt.
  Result<Response> RequestToEndpoint(const Context& ctx, const Request& request,
                                     const std::vector<RetryOption>& options = {});

 private:
  friend Client New(Config& config);
  // The tests reach the steps of a call one by one through it
  // (pkg/core/testing/client_peer.h).
  friend struct ClientPeer;
  Client() = default;

  // The steps of a call.
  Result<Response> send(const Context& ctx, HttpRequest request, const retryOption& perCall);
  HttpRequest cloneRequest(const Context& ctx, const HttpRequest& request,
                           const std::optional<std::string>& body) const;
  std::optional<Error> defaultShouldRetry(const Context& ctx, const std::shared_ptr<const HttpResponse>& response,
                                          const std::string& body,
                                          const std::optional<Error>& err) const;
  retry::DelayFunc defaultDelayTypeFunc(const retryOption& settings) const;
  void runAfterHooks(const Context& ctx, const HttpRequest& request, const HttpResponse* response,
                     const std::optional<Error>& err) const;

  // How one attempt ended: its error (none on success), and whether its
  // response is the one the call reports.
  struct Verdict {
    std::optional<Error> err;
    bool keepResponse;
  };
  Verdict judge(const Context& ctx, const retryOption& settings, const std::shared_ptr<const HttpResponse>& response,
                const std::optional<Error>& transportErr) const;
  // The settings of the retry loop: the combined options, then the
  // context, onRetry, the final-mark predicate, the wait and the sleep.
  std::vector<retry::Option> loopOptions(const Context& ctx, const retryOption& settings) const;
  const Runtime& runtime() const { return RuntimeOrSystem(runtime_); }

  // Holds only Insecure, Timeout and the client's own copy of the hooks.
  Config config_;
  retryOption retryOption_;
  HttpClient client_;
  std::shared_ptr<EndpointRegistry> registry_;
  std::shared_ptr<Header> defaultHeaders_;
  MetricsRecorderFn metricsRecorder_;
  std::shared_ptr<const Runtime> runtime_;
};

// The libcurl transport New makes when config names none, for config with
// its defaults applied. Clients given the same one share its connections,
// so the calls of one run reuse one kept-alive connection.
std::shared_ptr<Transport> NewDefaultTransport(Config config);

// Applies the defaults to config (the caller sees them afterwards) and makes
// a client. Never fails; libraries are loaded only when a request is made.
Client New(Config& config);

}  // namespace qelvo::core
