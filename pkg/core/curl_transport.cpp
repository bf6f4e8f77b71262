#include "pkg/core/curl_transport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <thread>

#include "pkg/base/huge_pages.h"
#include "pkg/base/strings.h"
#include "pkg/base/worker_thread.h"
#include "pkg/core/body_reader.h"
#include "pkg/core/curl_api.h"
#include "pkg/core/messages.h"
#include "pkg/core/redirect_guard.h"

namespace qelvo::core {

namespace {

constexpr long kMaxRedirects = 10;
// How often a running exchange looks at its context and its handshake.
constexpr int kPollMillis = 100;
constexpr unsigned long long kDefaultMaxAnswerBytes = 1ULL << 30;
constexpr char kMaxAnswerBytesVariable[] = "QELVO_MAX_ANSWER_BYTES";

// Filled by libcurl's callbacks during one exchange.
struct Exchange {
  Exchange(const CurlApi& api, CURL* handle, const std::string& url, unsigned long long limit, size_t readFrom)
      : api(api), handle(handle), originUrl(url), limit(limit), decodeWhileArrivingFrom(readFrom) {}

  // Counts n more bytes of answer against the limit; false once past it.
  bool Admit(size_t n) {
    if (n > limit - received) {
      tooLarge = true;
      return false;
    }
    received += n;
    return true;
  }

  // Whether a Location of the answer being read may be followed; remembers
  // the refused target otherwise.
  bool AllowRedirect(std::string_view location) {
    char* current = nullptr;
    api.easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &current);
    auto target = ResolveLocation(api, current != nullptr ? current : originUrl, std::string(location));
    if (target && SameHttpsOrigin(api, originUrl, *target)) return true;
    refusedRedirect = target.value_or(std::string(location));
    return false;
  }

  const CurlApi& api;
  CURL* handle;
  const std::string& originUrl;
  const unsigned long long limit;  // bytes of headers and bodies, all answers together
  unsigned long long received = 0;
  HttpResponse response;
  int status = 0;                // of the answer being read
  bool headersComplete = false;  // the final answer's header block has ended
  bool tooLarge = false;
  bool limitedByDeadline = false;  // the time limit is what the context's deadline left
  std::optional<std::string> refusedRedirect;
  // Set while a TLS handshake runs.
  std::optional<std::chrono::steady_clock::time_point> handshakeStart;
  const size_t decodeWhileArrivingFrom;
  // Last, so that it is gone, its thread ended, before the body it reads.
  std::unique_ptr<BodyReader> reader;
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// Returning fewer bytes than given makes libcurl end the exchange.
// Room for the announced body up front: growing by doubling would copy a
// large answer several times and hold two copies at the moment of each.
// Only room is taken (untouched pages cost nothing), never past the answer
// limit, so a mistaken header cannot claim more than an answer may hold.
// The announced length, once its room is taken; 0 when none was.
size_t ReserveForBody(HttpResponse& response, unsigned long long maxReserve) {
  std::string announced = response.Headers.Get("Content-Length");
  uint64_t length = 0;
  auto [end, ec] = std::from_chars(announced.data(), announced.data() + announced.size(), length);
  if (ec != std::errc() || end != announced.data() + announced.size() || length > maxReserve) return 0;
  if (!response.Body) return 0;
  response.Body->reserve(static_cast<size_t>(length));
  AdviseHugePages(response.Body->data(), response.Body->capacity());
  return static_cast<size_t>(length);
}

// A successful answer large enough is decoded while it arrives, in the
// room just taken for it.
void StartReading(Exchange& exchange, size_t length) {
  bool success = exchange.status >= 200 && exchange.status <= 299;
  size_t from = exchange.decodeWhileArrivingFrom;
  if (!success || from == 0 || length < from) return;
  exchange.reader = std::make_unique<BodyReader>(*exchange.response.Body, length);
}

// The room for a body that needs needed bytes, of an answer limited to
// limit: doubling while the room is at most a quarter of the limit, then the
// limit itself, so the last move copies at most half of it and the old and
// the new room never hold more than the limit together.
size_t BodyCapacity(size_t capacity, unsigned long long needed, unsigned long long limit) {
  unsigned long long room = 4ULL * capacity <= limit ? std::max<unsigned long long>(needed, 2ULL * capacity) : limit;
  return static_cast<size_t>(std::min(std::max(room, needed), limit));
}

// reserve rounds a request below twice the capacity up to twice the
// capacity, past the limit; a fresh string takes the request as it is.
void ReserveExactly(std::string& s, size_t n) {
  if (n >= 2 * s.capacity()) {
    s.reserve(n);
    return;
  }
  std::string grown;
  grown.reserve(n);
  grown.append(s);
  s.swap(grown);
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  size_t n = size * count;
  if (!exchange->Admit(n)) return 0;
  std::string& body = *exchange->response.Body;
  if (body.capacity() < body.size() + n) {
    // More than announced: the reader reads the body where it is, so it
    // ends before the body moves.
    exchange->reader.reset();
    ReserveExactly(body, BodyCapacity(body.capacity(), body.size() + n, exchange->limit));
  }
  body.append(data, n);
  if (exchange->reader) exchange->reader->Arrived(body.size());
  return n;
}

int StatusOf(std::string_view statusLine) {
  size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  int status = 0;
  std::from_chars(statusLine.data() + space + 1, statusLine.data() + statusLine.size(), status);
  return status;
}

// A status line starts a new answer (an interim 100 or a redirect came
// before); the blank line ends its header block.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  size_t n = size * count;
  if (!exchange->Admit(n)) return 0;
  std::string_view line = TrimBlanks(std::string_view(data, n));
  if (line.starts_with("HTTP/")) {
    exchange->reader.reset();
    exchange->response.Headers = Header();
    exchange->response.Body = std::string();
    exchange->headersComplete = false;
    exchange->status = StatusOf(line);
  } else if (line.empty()) {
    exchange->headersComplete = true;
    StartReading(*exchange, ReserveForBody(exchange->response, exchange->limit));
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    std::string_view value = TrimBlanks(line.substr(colon + 1));
    bool redirect = exchange->status >= 300 && exchange->status <= 399;
    if (redirect && !value.empty() && CanonicalHeaderKey(name) == "Location" && !exchange->AllowRedirect(value)) {
      return 0;
    }
    exchange->response.Headers.Add(name, std::string(value));
  }
  return n;
}

// libcurl has one limit for connecting and the TLS handshake together. The
// handshake's own limit is kept here: it runs from the TLS library taking up
// a new connection until libcurl declares the connection ready.
CURLcode OnTlsStart(CURL*, void*, void* user) {
  static_cast<Exchange*>(user)->handshakeStart = std::chrono::steady_clock::now();
  return CURLE_OK;
}

int OnConnectionReady(void* user, char*, char*, int, int) {
  static_cast<Exchange*>(user)->handshakeStart.reset();
  return CURL_PREREQFUNC_OK;
}

bool HandshakeOverdue(const Exchange& exchange, Duration limit) {
  return limit.count() > 0 && exchange.handshakeStart &&
         std::chrono::steady_clock::now() - *exchange.handshakeStart >= limit;
}

}  // namespace

// Below a few MiB decoding takes a few milliseconds: a thread for it would
// save little and cost its stack and heap.
size_t CurlTransportOptions::DefaultDecodeWhileArrivingFrom() {
  static const size_t from = SeveralCPUs() ? size_t{4} << 20 : 0;
  return from;
}

// Read per request like the proxy variables.
Result<unsigned long long> AnswerLimit() {
  const char* text = std::getenv(kMaxAnswerBytesVariable);
  if (text == nullptr || *text == '\0') return kDefaultMaxAnswerBytes;
  std::string_view digits(text);
  unsigned long long limit = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), limit);
  if (ec != std::errc() || end != digits.data() + digits.size() || limit == 0) {
    return Error(messages::InvalidAnswerLimit(digits));
  }
  return limit;
}

namespace {

std::string GetEnvAny(const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// The proxy for a URL scheme. HTTP_PROXY is not trusted inside a CGI
// program, where a client may set it through a "Proxy:" request header.
std::string ProxyFor(std::string_view scheme) {
  if (scheme == "https") return GetEnvAny("HTTPS_PROXY", "https_proxy");
  if (scheme == "http" && std::getenv("REQUEST_METHOD") == nullptr) {
    return GetEnvAny("HTTP_PROXY", "http_proxy");
  }
  return "";
}

bool ValidHeaderValue(std::string_view value) {
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// Headers that libcurl writes itself from the body and the URL.
bool SkippedHeader(std::string_view name) {
  return name == "Host" || name == "Content-Length" || name == "Transfer-Encoding";
}

long CeilSeconds(Duration d) {
  auto s = std::chrono::ceil<std::chrono::seconds>(d).count();
  return static_cast<long>(std::clamp<int64_t>(s, 1, LONG_MAX));
}

long CeilMillis(Duration d) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<long>(std::clamp<int64_t>(ms, 1, LONG_MAX));
}

std::string ProtoName(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0: return "HTTP/1.0";
    case CURL_HTTP_VERSION_2_0: return "HTTP/2.0";
    case CURL_HTTP_VERSION_3: return "HTTP/3.0";
    default: return "HTTP/1.1";
  }
}

bool IsTemporaryErrno(long e) {
  return e == ECONNRESET || e == ECONNABORTED || e == EAGAIN || e == EINTR || e == EMFILE ||
         e == ENFILE || e == ETIMEDOUT;
}

Error TransportFailure(const HttpRequest& request, std::string_view cause, bool timeout, bool temporary) {
  return Error::WithDetail(messages::TransportError(request.Method, request.Url, cause),
                           std::make_shared<NetError>(timeout, temporary));
}

Error ContextFailure(const HttpRequest& request, const Error& ctxErr) {
  const auto* detail = ctxErr.As<ContextError>();
  bool deadline = detail != nullptr && detail->deadline;
  return TransportFailure(request, ctxErr.message(), deadline, deadline);
}

// One easy handle with its header list, released on every way out.
class Easy {
 public:
  explicit Easy(const CurlApi& api) : api_(api), handle_(api.easy_init()) {}
  ~Easy() {
    if (handle_ != nullptr) api_.easy_cleanup(handle_);
    if (headers_ != nullptr) api_.slist_free_all(headers_);
  }
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;

  CURL* handle() const { return handle_; }

  // Options are set in a row; the first failure is kept and the rest skipped.
  template <class T>
  void Set(CURLoption option, T value) {
    if (code_ == CURLE_OK) code_ = api_.easy_setopt(handle_, option, value);
  }
  CURLcode code() const { return code_; }
  // For options that libcurl may lack (an older version, another TLS
  // backend): a failure is only reported.
  template <class T>
  bool TrySet(CURLoption option, T value) {
    return api_.easy_setopt(handle_, option, value) == CURLE_OK;
  }

  void AddHeaderLine(const std::string& line) { headers_ = api_.slist_append(headers_, line.c_str()); }
  curl_slist* headers() const { return headers_; }

 private:
  const CurlApi& api_;
  CURL* handle_;
  curl_slist* headers_ = nullptr;
  CURLcode code_ = CURLE_OK;
};

void SetMethodAndBody(Easy& easy, const HttpRequest& request) {
  const std::string& method = request.Method;
  const std::string* body = request.Body ? &*request.Body : nullptr;
  bool hasBytes = body != nullptr && !body->empty();
  static const std::string kEmpty;
  if (method == "HEAD") {
    easy.Set(CURLOPT_NOBODY, 1L);
    return;
  }
  if (method == "GET" && !hasBytes) {
    easy.Set(CURLOPT_HTTPGET, 1L);
    return;
  }
  if (method == "POST") {
    // A plain POST, not a custom method, so that a 301/302/303 redirect
    // continues as GET without the body.
    easy.Set(CURLOPT_POST, 1L);
  } else {
    easy.Set(CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!hasBytes && method != "PUT" && method != "PATCH") return;
  }
  const std::string& bytes = body != nullptr ? *body : kEmpty;
  easy.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
  easy.Set(CURLOPT_POSTFIELDS, bytes.c_str());
}

Status SetHeaders(Easy& easy, const HttpRequest& request) {
  for (const auto& [name, values] : request.Headers) {
    if (!ValidHeaderName(name)) {
      return TransportFailure(request, messages::InvalidHeaderName(name), false, false);
    }
    if (SkippedHeader(name)) continue;
    for (const std::string& value : values) {
      if (!ValidHeaderValue(value)) {
        return TransportFailure(request, messages::InvalidHeaderValue(name), false, false);
      }
      // "Name;" is libcurl's way to send a header with an empty value.
      easy.AddHeaderLine(value.empty() ? name + ";" : name + ": " + value);
    }
  }
  // An empty "Name:" stops libcurl from adding a header of its own.
  if (request.Headers.Values("Expect") == nullptr) easy.AddHeaderLine("Expect:");
  if (request.Headers.Values("Content-Type") == nullptr) easy.AddHeaderLine("Content-Type:");
  easy.Set(CURLOPT_HTTPHEADER, easy.headers());
  return Status::Ok();
}

void SetConnection(Easy& easy, const CurlTransportOptions& o) {
  if (o.DialTimeout.count() > 0 && o.TLSHandshakeTimeout.count() > 0) {
    easy.Set(CURLOPT_CONNECTTIMEOUT_MS, CeilMillis(o.DialTimeout + o.TLSHandshakeTimeout));
  }
  if (o.DialKeepAlive.count() >= 0) {
    long interval = CeilSeconds(o.DialKeepAlive.count() == 0 ? std::chrono::seconds(15) : o.DialKeepAlive);
    easy.Set(CURLOPT_TCP_KEEPALIVE, 1L);
    easy.Set(CURLOPT_TCP_KEEPIDLE, interval);
    easy.Set(CURLOPT_TCP_KEEPINTVL, interval);
  }
  easy.Set(CURLOPT_MAXAGE_CONN, o.IdleConnTimeout.count() > 0 ? CeilSeconds(o.IdleConnTimeout) : LONG_MAX);
  easy.Set(CURLOPT_EXPECT_100_TIMEOUT_MS,
           o.ExpectContinueTimeout.count() > 0 ? CeilMillis(o.ExpectContinueTimeout) : 0L);
  bool noReuse = o.DisableKeepAlives || o.MaxIdleConns < 0 || o.MaxIdleConnsPerHost < 0;
  easy.Set(CURLOPT_FORBID_REUSE, noReuse ? 1L : 0L);
  easy.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  easy.Set(CURLOPT_SSL_VERIFYPEER, o.Insecure ? 0L : 1L);
  easy.Set(CURLOPT_SSL_VERIFYHOST, o.Insecure ? 0L : 2L);
  if (!o.CABundle.empty()) {
    easy.Set(CURLOPT_CAINFO, o.CABundle.c_str());
    easy.Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));  // the built-in directory would still be trusted
  }
  easy.Set(CURLOPT_FOLLOWLOCATION, 1L);
  easy.Set(CURLOPT_MAXREDIRS, kMaxRedirects);
  easy.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  easy.Set(CURLOPT_NOSIGNAL, 1L);
}

// The whole-exchange limit: the client's timeout, lowered to what is left
// of the context's deadline; zero for none. *byDeadline says whether the
// deadline set it.
long TimeoutMillis(const HttpRequest& request, Duration timeout, bool* byDeadline) {
  *byDeadline = false;
  auto deadline = request.context.Deadline();
  if (deadline) {
    Duration left = *deadline - std::chrono::steady_clock::now();
    if (timeout.count() <= 0 || left < timeout) {
      timeout = left;
      *byDeadline = true;
    }
  }
  return timeout.count() > 0 ? CeilMillis(timeout) : 0L;
}

// Why libcurl ended an exchange with code. Any failure, also one after the
// header block (a body shorter than its length, a cut chunked body, the time
// limit while reading), loses the answer: a cut answer must not pass for a
// whole one.
Error ExchangeFailure(const CurlApi& api, const HttpRequest& request, const Exchange& exchange, CURLcode code,
                      const char* errbuf) {
  if (exchange.refusedRedirect) {
    return TransportFailure(request, messages::RedirectRefused(*exchange.refusedRedirect), false, false);
  }
  if (exchange.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return TransportFailure(request, messages::AnswerTooLarge(exchange.limit), false, false);
  }
  // libcurl reports a header line past its limit as a failed allocation,
  // without a text of its own.
  if (code == CURLE_OUT_OF_MEMORY && errbuf[0] == '\0' && !exchange.headersComplete) {
    return TransportFailure(request, messages::HeaderTooLong(CURL_MAX_HTTP_HEADER), false, false);
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // libcurl's clock may end the exchange a few milliseconds before the
    // deadline it was given; what ended it is still the deadline.
    if (exchange.limitedByDeadline) std::this_thread::sleep_until(*request.context.Deadline());
    if (auto err = request.context.Err()) return ContextFailure(request, *err);
  }
  long osErrno = 0;
  api.easy_getinfo(exchange.handle, CURLINFO_OS_ERRNO, &osErrno);
  bool timedOut = code == CURLE_OPERATION_TIMEDOUT || osErrno == ETIMEDOUT;
  bool temporary = timedOut || code == CURLE_AGAIN ||
                   ((code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR) && IsTemporaryErrno(osErrno));
  std::string cause = errbuf[0] != '\0' ? errbuf : api.easy_strerror(code);
  return TransportFailure(request, cause, timedOut, temporary);
}

}  // namespace

CurlTransport::~CurlTransport() {
  if (multi_ == nullptr) return;
  if (auto api = LoadCurl(); api.ok()) (*api)->multi_cleanup(static_cast<CURLM*>(multi_));
}

Status CurlTransport::ensureMulti() {
  if (multi_ != nullptr) return Status::Ok();
  auto api = LoadCurl();
  if (!api.ok()) return api.error();
  CURLM* multi = (*api)->multi_init();
  if (multi == nullptr) return Error(messages::CurlSetup("curl_multi_init"));
  long perHost = options_.MaxConnsPerHost > 0 ? options_.MaxConnsPerHost : 0;
  CURLMcode code = (*api)->multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, perHost);
  if (code == CURLM_OK && options_.MaxIdleConns > 0) {
    code = (*api)->multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(options_.MaxIdleConns));
  }
  if (code != CURLM_OK) {
    (*api)->multi_cleanup(multi);
    return Error(messages::CurlSetup((*api)->multi_strerror(code)));
  }
  multi_ = multi;
  return Status::Ok();
}

Result<HttpResponse> CurlTransport::RoundTrip(const HttpRequest& request, Duration timeout) {
  if (auto err = request.context.Err()) return ContextFailure(request, *err);
  auto loaded = LoadCurl();
  if (!loaded.ok()) return loaded.error();
  const CurlApi& api = **loaded;
  auto limit = AnswerLimit();
  if (!limit.ok()) return TransportFailure(request, limit.error().message(), false, false);

  std::lock_guard lock(mu_);
  if (Status st = ensureMulti(); !st.ok()) return st.error();
  auto* multi = static_cast<CURLM*>(multi_);

  Easy easy(api);
  if (easy.handle() == nullptr) return Error(messages::CurlSetup("curl_easy_init"));
  size_t readFrom = request.Method == "HEAD" ? 0 : options_.DecodeWhileArrivingFrom;
  Exchange exchange(api, easy.handle(), request.Url, *limit, readFrom);
  exchange.response.Body = std::string();
  char errbuf[CURL_ERROR_SIZE] = {};
  auto parts = SplitUrl(request.Url);

  easy.Set(CURLOPT_URL, request.Url.c_str());
  SetMethodAndBody(easy, request);
  if (Status st = SetHeaders(easy, request); !st.ok()) return st.error();
  SetConnection(easy, options_);
  std::string proxy = ProxyFor(parts ? std::string_view(parts->scheme) : std::string_view());
  std::string noProxy = GetEnvAny("NO_PROXY", "no_proxy");
  easy.Set(CURLOPT_PROXY, proxy.c_str());
  if (!noProxy.empty()) easy.Set(CURLOPT_NOPROXY, noProxy.c_str());
  easy.Set(CURLOPT_TIMEOUT_MS, TimeoutMillis(request, timeout, &exchange.limitedByDeadline));
  // The Content-Length of an answer to HEAD describes no bytes that come.
  if (request.Method != "HEAD") {
    easy.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<unsigned long long>(*limit, LLONG_MAX)));
  }
  easy.Set(CURLOPT_ERRORBUFFER, errbuf);
  easy.Set(CURLOPT_WRITEFUNCTION, &OnBody);
  easy.Set(CURLOPT_WRITEDATA, static_cast<void*>(&exchange));
  easy.Set(CURLOPT_HEADERFUNCTION, &OnHeader);
  easy.Set(CURLOPT_HEADERDATA, static_cast<void*>(&exchange));
  if (easy.code() != CURLE_OK) return Error(messages::CurlSetup(api.easy_strerror(easy.code())));
  // Both hooks or neither: a handshake whose end is never seen must not
  // time out a healthy exchange. Without them the joint limit still applies.
  if (easy.TrySet(CURLOPT_PREREQFUNCTION, &OnConnectionReady) &&
      easy.TrySet(CURLOPT_PREREQDATA, static_cast<void*>(&exchange)) &&
      easy.TrySet(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&exchange))) {
    easy.TrySet(CURLOPT_SSL_CTX_FUNCTION, &OnTlsStart);
  }

  if (CURLMcode mc = api.multi_add_handle(multi, easy.handle()); mc != CURLM_OK) {
    return Error(messages::CurlSetup(api.multi_strerror(mc)));
  }
  std::optional<Error> ctxErr;
  bool handshakeTimedOut = false;
  CURLMcode mc = CURLM_OK;
  for (int running = 1; mc == CURLM_OK;) {
    mc = api.multi_perform(multi, &running);
    if (mc != CURLM_OK || running == 0) break;
    if ((ctxErr = request.context.Err())) break;
    if ((handshakeTimedOut = HandshakeOverdue(exchange, options_.TLSHandshakeTimeout))) break;
    mc = api.multi_poll(multi, nullptr, 0, kPollMillis, nullptr);
  }
  CURLcode code = CURLE_OK;
  int queued = 0;
  while (CURLMsg* msg = api.multi_info_read(multi, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy.handle()) code = msg->data.result;
  }
  api.multi_remove_handle(multi, easy.handle());

  if (ctxErr) return ContextFailure(request, *ctxErr);
  if (handshakeTimedOut) return TransportFailure(request, messages::kTlsHandshakeTimeout, true, true);
  if (mc != CURLM_OK) return TransportFailure(request, api.multi_strerror(mc), false, false);
  if (code != CURLE_OK) return ExchangeFailure(api, request, exchange, code, errbuf);
  long status = 0;
  long version = 0;
  api.easy_getinfo(easy.handle(), CURLINFO_RESPONSE_CODE, &status);
  api.easy_getinfo(easy.handle(), CURLINFO_HTTP_VERSION, &version);
  exchange.response.StatusCode = static_cast<int>(status);
  exchange.response.Proto = ProtoName(version);
  if (exchange.reader) {
    exchange.response.Decoded = exchange.reader->Finish(exchange.response.Body->size());
    exchange.reader.reset();
  }
  return std::move(exchange.response);
}

}  // namespace qelvo::core
