// The client options. Every field is optional; applyDefaults fills the zero
// ones that have a default. A non-zero value, also a negative duration,
// stays as it is (for a limit, zero or less means none).
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "pkg/core/context.h"
#include "pkg/core/endpoint.h"
#include "pkg/core/hook.h"
#include "pkg/core/http.h"
#include "pkg/core/retry.h"
#include "pkg/core/runtime.h"
#include "pkg/core/transport.h"

namespace qelvo::core {

// For tests only: the default connect and read limits (Timeout,
// DialTimeout, TLSHandshakeTimeout) divided by this whole number (1 to
// 1000), so that a test of a limit takes a fraction of its time.
inline constexpr char kLimitDivisorVariable[] = "QELVO_TEST_LIMIT_DIVISOR";

struct Config {
  Duration Timeout{0};              // 30 s: one whole attempt, also the wait for the headers
  int MaxConnsPerHost = 0;          // 0: no limit
  int MaxIdleConns = 0;             // 100
  int MaxIdleConnsPerHost = 0;      // 2
  bool DisableKeepAlives = false;   // one connection per request when true
  Duration DialTimeout{0};          // 30 s
  Duration DialKeepAlive{0};        // 30 s
  Duration IdleConnTimeout{0};      // 90 s
  Duration TLSHandshakeTimeout{0};  // 10 s
  Duration ExpectContinueTimeout{0};  // 1 s
  bool Insecure = false;            // true: the server's certificate is not verified
  std::vector<std::shared_ptr<Hook>> Hooks;            // called in list order
  std::shared_ptr<core::Transport> Transport;          // none: New builds a libcurl one
  core::MetricsRecorderFn MetricsRecorderFn;           // called after every attempt
  std::shared_ptr<Header> DefaultHeaders;              // added to every request, shared
  std::shared_ptr<core::EndpointRegistry> EndpointRegistry;  // none: a new default registry
  std::vector<RetryOption> RetryOptions;               // make the client's base retry settings
  // Clocks, randomness and sleep; none: the system's. For tests.
  std::shared_ptr<const core::Runtime> Runtime;

  void applyDefaults();
};

}  // namespace qelvo::core
