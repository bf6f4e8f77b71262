// The gateway: authenticates a request, routes it to a catalogue action,
// checks the action's required parameters and answers with the action's
// response example, or with the service's error document. Faults asked for
// with X-Qelvo-Sandbox-Fault come first, before any check; a fault given for
// an access key comes once the request is known to be signed with that key,
// so a wrong secret is still refused as the cloud would refuse it.
#pragma once

#include <functional>
#include <memory>

#include "sandbox/emulator/emulator.h"
#include "sandbox/gateway/auth.h"
#include "sandbox/gateway/fault.h"
#include "sandbox/gateway/http.h"
#include "sandbox/gateway/query.h"
#include "sandbox/gateway/router.h"

namespace qelvo::sandbox {

// The request's qelvo-gwx-request-id when it is a plain token of at most 64
// letters, digits and hyphens, else a new id: anything else is not copied
// into answer headers and log lines.
std::string RequestIdOf(const HttpRequest& request);

// The resource kinds of the router's actions.
Kinds KindsOf(const Router& router);

class Gateway {
 public:
  using Clock = std::function<TimePoint()>;

  // Without an emulator every action answers its response example.
  Gateway(Router router, Credentials credentials, KeyFaults faults = {},
          Clock clock = std::chrono::system_clock::now,
          std::shared_ptr<const Emulator> emulator = nullptr);

  // Thread-safe: the only state a request changes is the emulator's, which
  // has its own lock.
  Reply Handle(const HttpRequest& request) const;

 private:
  // The answer after the header's fault: authentication, the key's fault,
  // then Serve.
  Reply Answer(const HttpRequest& request, std::string_view request_id) const;
  Result<Reply> Serve(const HttpRequest& request, std::string_view path, const QueryPairs& query,
                      std::string_view request_id) const;

  Router router_;
  Credentials credentials_;
  KeyFaults faults_;
  Clock clock_;
  std::shared_ptr<const Emulator> emulator_;
};

}  // namespace qelvo::sandbox
