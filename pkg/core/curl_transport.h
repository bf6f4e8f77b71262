// The transport that the client builds: libcurl, loaded on the first
// exchange. How each setting of the client options reaches libcurl:
//
// | Option                | libcurl                                                      |
// |-----------------------|--------------------------------------------------------------|
// | Timeout               | CURLOPT_TIMEOUT_MS per exchange (covers the header wait too), |
// |                       | lowered to the request context's deadline                    |
// | DialTimeout +         | CURLOPT_CONNECTTIMEOUT_MS = their sum (libcurl has one limit |
// | TLSHandshakeTimeout   | for TCP connect and TLS handshake together); the handshake's |
// |                       | own limit is kept by the transport, from the TLS library's   |
// |                       | CURLOPT_SSL_CTX_FUNCTION to CURLOPT_PREREQFUNCTION            |
// | DialKeepAlive         | CURLOPT_TCP_KEEPALIVE, TCP_KEEPIDLE = TCP_KEEPINTVL (seconds);|
// |                       | negative: no probes                                          |
// | IdleConnTimeout       | CURLOPT_MAXAGE_CONN (seconds, rounded up)                     |
// | ExpectContinueTimeout | CURLOPT_EXPECT_100_TIMEOUT_MS; libcurl's own "Expect:" is     |
// |                       | suppressed, so only a request that asks for it waits         |
// | MaxConnsPerHost       | CURLMOPT_MAX_HOST_CONNECTIONS on the transport's multi handle |
// | MaxIdleConns          | CURLMOPT_MAXCONNECTS (the multi handle's connection cache)    |
// | MaxIdleConnsPerHost   | exchanges run one at a time, so a host never has more than   |
// |                       | one idle connection; negative: no reuse                      |
// | DisableKeepAlives     | CURLOPT_FORBID_REUSE                                         |
// | Insecure              | CURLOPT_SSL_VERIFYPEER = CURLOPT_SSL_VERIFYHOST = 0           |
// | HTTP/2                | CURLOPT_HTTP_VERSION = CURL_HTTP_VERSION_2TLS (ALPN offers    |
// |                       | h2 and http/1.1)                                             |
// | proxy                 | CURLOPT_PROXY from HTTPS_PROXY / HTTP_PROXY, CURLOPT_NOPROXY  |
// |                       | from NO_PROXY (upper case first, then lower), read per        |
// |                       | request; CURLOPT_PROXY "" otherwise, so libcurl's own         |
// |                       | variables (ALL_PROXY) play no part                           |
// | redirects             | CURLOPT_FOLLOWLOCATION, at most 10, only to the request's own |
// |                       | origin over https; a Location elsewhere ends the exchange    |
// |                       | before libcurl connects there (redirect_guard.h)             |
// | answer size           | at most QELVO_MAX_ANSWER_BYTES (1 GiB when unset) of headers  |
// |                       | and body, read per request; CURLOPT_MAXFILESIZE_LARGE refuses |
// |                       | a longer Content-Length at once                              |
// | CA bundle             | CURLOPT_CAINFO from QELVO_CA_BUNDLE when set, CURLOPT_CAPATH |
// |                       | off then, so that only the bundle is trusted                 |
// | cookies               | none: the cookie engine stays off                            |
//
// A duration of zero or less in a limit means no limit.
#pragma once

#include <mutex>
#include <string>

#include "pkg/core/transport.h"

namespace qelvo::core {

struct CurlTransportOptions {
  Duration DialTimeout{0};
  Duration DialKeepAlive{0};
  Duration IdleConnTimeout{0};
  Duration TLSHandshakeTimeout{0};
  Duration ExpectContinueTimeout{0};
  int MaxConnsPerHost = 0;
  int MaxIdleConns = 0;
  int MaxIdleConnsPerHost = 0;
  bool DisableKeepAlives = false;
  bool Insecure = false;
  std::string CABundle;  // PEM file trusted instead of the system store; "" for the system's
  // Successful answers that announce at least this many bytes are decoded
  // on a second thread while they arrive (see BodyReader); 0: never. By
  // default 4 MiB, where more than one CPU may run the program.
  size_t DecodeWhileArrivingFrom = DefaultDecodeWhileArrivingFrom();

  static size_t DefaultDecodeWhileArrivingFrom();
};

// The answer limit: QELVO_MAX_ANSWER_BYTES, else 1 GiB. Errors: a value
// that is not a positive whole number of bytes.
Result<unsigned long long> AnswerLimit();

// Safe to share between threads; exchanges through one transport run one at
// a time (the program makes one call per process).
class CurlTransport final : public Transport {
 public:
  explicit CurlTransport(CurlTransportOptions options) : options_(std::move(options)) {}
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<HttpResponse> RoundTrip(const HttpRequest& request, Duration timeout) override;

 private:
  Status ensureMulti();

  CurlTransportOptions options_;
  std::mutex mu_;
  void* multi_ = nullptr;  // CURLM*, made on the first exchange
};

}  // namespace qelvo::core
