#include "pkg/core/client.h"

#include <cstdlib>

#include "pkg/core/curl_transport.h"
#include "pkg/core/messages.h"

namespace qelvo::core {

namespace {

std::shared_ptr<Transport> NewTransport(const Config& c) {
  CurlTransportOptions o;
  o.DialTimeout = c.DialTimeout;
  o.DialKeepAlive = c.DialKeepAlive;
  o.IdleConnTimeout = c.IdleConnTimeout;
  o.TLSHandshakeTimeout = c.TLSHandshakeTimeout;
  o.ExpectContinueTimeout = c.ExpectContinueTimeout;
  o.MaxConnsPerHost = c.MaxConnsPerHost;
  o.MaxIdleConns = c.MaxIdleConns;
  o.MaxIdleConnsPerHost = c.MaxIdleConnsPerHost;
  o.DisableKeepAlives = c.DisableKeepAlives;
  o.Insecure = c.Insecure;
  if (const char* bundle = std::getenv("QELVO_CA_BUNDLE")) o.CABundle = bundle;
  return std::make_shared<CurlTransport>(std::move(o));
}

// A random duration in [0, limit); 0 when limit is not positive.
Duration Jitter(const Runtime& runtime, Duration limit) {
  if (limit.count() <= 0) return Duration(0);
  uint64_t random = 0;
  if (!runtime.randomBytes(reinterpret_cast<unsigned char*>(&random), sizeof random)) return Duration(0);
  return Duration(static_cast<Duration::rep>(random % static_cast<uint64_t>(limit.count())));
}

// The error under the final mark, which a failed answer's 4xx carries.
const Error& Unmarked(const Error& err) {
  const auto* mark = dynamic_cast<const FinalError*>(err.detail().get());
  return mark != nullptr ? mark->marked : err;
}

}  // namespace

std::shared_ptr<Transport> NewDefaultTransport(Config config) {
  config.applyDefaults();
  return NewTransport(config);
}

Client New(Config& config) {
  config.applyDefaults();
  Client c;
  c.config_.Insecure = config.Insecure;
  c.config_.Timeout = config.Timeout;
  c.config_.Hooks = config.Hooks;
  c.client_.transport = config.Transport ? config.Transport : NewTransport(config);
  c.client_.timeout = config.Timeout;
  c.registry_ = config.EndpointRegistry ? config.EndpointRegistry : DefaultEndpointRegistry();
  for (const RetryOption& option : config.RetryOptions) option(c.retryOption_);
  c.defaultHeaders_ = config.DefaultHeaders;
  c.metricsRecorder_ = config.MetricsRecorderFn;
  c.runtime_ = config.Runtime;
  return c;
}

Status Client::RegisterEndpoint(const Endpoint& endpoint) {
  if (!registry_) return Error(std::string(messages::kRegistryNil));
  return registry_->Register(endpoint);
}

Result<Response> Client::RequestToEndpoint(const Context& ctx, const Request& request,
                                           const std::vector<RetryOption>& options) {
  if (!registry_) return Error(std::string(messages::kRegistryNil));
  std::string url = registry_->GetEndpointUrl(request.endpointName());
  if (url.empty()) return Error(messages::NoEndpoint(request.endpointName()));
  auto httpRequest = request.buildRequest(url, runtime());
  if (!httpRequest.ok()) return httpRequest.error();
  retryOption perCall;
  for (const RetryOption& option : options) option(perCall);
  return send(ctx, std::move(httpRequest).value(), perCall);
}

Result<Response> Client::send(const Context& ctx, HttpRequest request, const retryOption& perCall) {
  if (defaultHeaders_) {
    for (const auto& [name, values] : *defaultHeaders_) {
      for (const std::string& value : values) request.Headers.Add(name, value);
    }
  }
  for (const auto& hook : config_.Hooks) hook->BeforeRequest(ctx, request);
  const std::optional<std::string> body = request.Body;
  retryOption settings = retryOption_.combine(perCall);

  std::optional<Error> lastErr;
  // Not const: the answer kept is handed on by moving its body, which for
  // a list of thousands of items is most of the process's memory.
  std::shared_ptr<HttpResponse> lastResponse;
  auto attempt = [&]() -> Status {
    auto sent = client_.Do(cloneRequest(ctx, request, body));
    std::shared_ptr<HttpResponse> response;
    std::optional<Error> transportErr;
    if (sent.ok()) {
      response = std::make_shared<HttpResponse>(std::move(sent).value());
    } else {
      transportErr = sent.error();
    }
    Verdict verdict = judge(ctx, settings, response, transportErr);
    if (verdict.keepResponse) {
      lastResponse = response;
    } else {
      lastErr = verdict.err;
    }
    if (metricsRecorder_) metricsRecorder_(request, response.get(), verdict.err);
    return verdict.err ? Status(*verdict.err) : Status::Ok();
  };
  Status outcome = retry::Do(attempt, loopOptions(ctx, settings));

  if (!outcome.ok()) {
    Error err = lastErr ? *lastErr : outcome.error();
    std::shared_ptr<const HttpResponse> failed = lastResponse;
    if (!failed) failed = responseFromRetryError(Unmarked(err)).first;
    runAfterHooks(ctx, request, failed.get(), err);
    return err;
  }
  runAfterHooks(ctx, request, lastResponse.get(), std::nullopt);
  if (!lastResponse) return Response{std::move(request), HttpResponse()};
  // A hook may still hold the answer; then it keeps its own.
  if (lastResponse.use_count() == 1) return Response{std::move(request), std::move(*lastResponse)};
  return Response{std::move(request), *lastResponse};
}

Client::Verdict Client::judge(const Context& ctx, const retryOption& settings,
                              const std::shared_ptr<const HttpResponse>& response,
                              const std::optional<Error>& transportErr) const {
  static const std::string kNoBytes;
  const std::string& bytes = response && response->Body ? *response->Body : kNoBytes;
  if (!settings.shouldRetry) {
    std::optional<Error> err = defaultShouldRetry(ctx, response, bytes, transportErr);
    return {err, !err};
  }
  if (!settings.shouldRetry(ctx, response.get(), transportErr)) return {transportErr, true};
  // Without a response there is no status to report: the transport error
  // itself is retried.
  return {response ? NewRetryError(RetryError(response->StatusCode, bytes, response)) : *transportErr, false};
}

std::vector<retry::Option> Client::loopOptions(const Context& ctx, const retryOption& settings) const {
  std::vector<retry::Option> options = settings.options;
  options.push_back(retry::WithContext(ctx));
  options.push_back(retry::OnRetry(settings.onRetry ? settings.onRetry : [](unsigned, const Error&) {}));
  options.push_back(retry::RetryIf([](const Error& err) { return !IsFinal(err); }));
  options.push_back(retry::DelayType(defaultDelayTypeFunc(settings)));
  options.push_back(retry::WithSleep([runtime = runtime_](const Context& c, Duration d) {
    return RuntimeOrSystem(runtime).sleep(c, d);
  }));
  return options;
}

HttpRequest Client::cloneRequest(const Context& ctx, const HttpRequest& request,
                                 const std::optional<std::string>& body) const {
  HttpRequest copy = request;
  copy.context = ctx;
  copy.Body = body;
  return copy;
}

std::optional<Error> Client::defaultShouldRetry(const Context&, const std::shared_ptr<const HttpResponse>& response,
                                                const std::string& body, const std::optional<Error>& err) const {
  if (err) {
    const auto* net = err->As<NetError>();
    if (net != nullptr && (net->timeout || net->temporary)) return err;
    return MarkFinal(*err);
  }
  int status = response->StatusCode;
  if (status >= 200 && status <= 299) return std::nullopt;
  // The error shares the answer; its text is the one copy of the body.
  if (status >= 500) return NewRetryError(RetryError(status, body, response));
  if (status == 429) {
    Duration after = ParseRetryAfter(response->Headers.Get("Retry-After"), runtime().now());
    return NewRetryError(RetryError(status, body, response, after));
  }
  return MarkFinal(NewRetryError(RetryError(status, body, response)));
}

retry::DelayFunc Client::defaultDelayTypeFunc(const retryOption& settings) const {
  return [maxDelay = settings.maxDelay, custom = settings.delayTypeFunc, runtime = runtime_](
             unsigned attempt, const Error& err, const retry::Config& config) -> Duration {
    if (const RetryError* e = AsRetryError(err); e != nullptr && e->RetryAfter.count() > 0) {
      return maxDelay && *maxDelay < e->RetryAfter ? *maxDelay : e->RetryAfter;
    }
    if (custom) return custom(attempt, err, config);
    return retry::SaturatingAdd(retry::BackOffDelay(attempt, config),
                                Jitter(RuntimeOrSystem(runtime), config.maxJitter));
  };
}

void Client::runAfterHooks(const Context& ctx, const HttpRequest& request, const HttpResponse* response,
                           const std::optional<Error>& err) const {
  for (const auto& hook : config_.Hooks) {
    if (response != nullptr) hook->AfterResponse(ctx, *response);
    if (auto* done = dynamic_cast<RequestDoneHook*>(hook.get())) done->AfterRequest(ctx, request, response, err);
  }
}

}  // namespace qelvo::core
