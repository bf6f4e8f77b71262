#include "pkg/core/hook.h"

#include "pkg/json/json.h"

namespace qelvo::core {

void MetricHttpHook::BeforeRequest(const Context&, HttpRequest& request) {
  request.Headers.Set("User-Agent", "qelvo-cli-official/" + CliVersion);
}

void MetricHttpHook::AfterResponse(const Context&, const HttpResponse&) {}

HTTPLogHook::HTTPLogHook(std::shared_ptr<Recorder> recorder, std::string product, std::string action,
                         std::shared_ptr<const Runtime> runtime)
    : recorder(std::move(recorder)),
      product(std::move(product)),
      action(std::move(action)),
      runtime(std::move(runtime)) {}

std::shared_ptr<HTTPLogHook> NewHTTPLogHook(std::shared_ptr<Recorder> recorder, std::string product,
                                            std::string action, std::shared_ptr<const Runtime> runtime) {
  return std::make_shared<HTTPLogHook>(std::move(recorder), std::move(product), std::move(action),
                                       std::move(runtime));
}

void HTTPLogHook::BeforeRequest(const Context&, HttpRequest&) {
  start = RuntimeOrSystem(runtime).monotonicNow();
}

void HTTPLogHook::AfterResponse(const Context&, const HttpResponse&) {}

void HTTPLogHook::AfterRequest(const Context&, const HttpRequest& request, const HttpResponse* response,
                               const std::optional<Error>& err) {
  // Decoding the payloads is the costly part for large answers; a silent
  // recorder would throw them away.
  if (!recorder || !recorder->Enabled()) return;
  Duration duration{0};
  if (start) duration = RuntimeOrSystem(runtime).monotonicNow() - *start;
  std::string endpoint;
  std::string path;
  if (auto parts = SplitUrl(request.Url)) {
    endpoint = parts->scheme + "://" + parts->host;
    path = requestLogPath(request);
  }
  std::optional<json::Document> answer = responsePayload(response);
  recorder->RecordHTTPRequest(product, action, request.Method, endpoint, path,
                              response != nullptr ? response->StatusCode : 0,
                              request.Headers.Get("qelvo-gwx-request-id"), duration, requestPayload(&request),
                              answer ? &*answer : nullptr, err);
}

std::optional<json::Value> requestPayload(const HttpRequest* request) {
  if (request == nullptr) return std::nullopt;
  json::Object payload;
  if (auto parts = SplitUrl(request->Url)) {
    for (auto& [key, values] : ParseQuery(parts->rawQuery)) {
      if (values.size() == 1) {
        payload[key] = std::move(values.front());
      } else {
        payload[key] = json::Array(values.begin(), values.end());
      }
    }
  }
  const std::string* bytes = readAndRestoreBody(request->Body);
  if (bytes != nullptr && !bytes->empty()) {
    json::Value body = decodeJSONOrString(*bytes);
    if (body.is_object()) {
      for (auto& [key, value] : body.as_object()) payload.insert_or_assign(key, std::move(value));
    } else {
      payload["body"] = std::move(body);
    }
  }
  std::optional<json::Value> result;
  if (!payload.empty()) result.emplace(std::move(payload));
  return result;
}

std::optional<json::Document> responsePayload(const HttpResponse* response) {
  if (response == nullptr) return std::nullopt;
  const std::string* bytes = readAndRestoreBody(response->Body);
  if (bytes == nullptr || bytes->empty()) return std::nullopt;
  auto decoded = json::Document::DecodeInPlace(*bytes);
  if (decoded.ok()) return std::move(*decoded);
  return json::Document::FromValue(json::Value(*bytes));
}

const std::string* readAndRestoreBody(const std::optional<std::string>& body) {
  return body ? &*body : nullptr;
}

json::Value decodeJSONOrString(std::string_view bytes) {
  auto decoded = json::Decode(bytes);
  if (decoded.ok()) return std::move(decoded).value();
  return json::Value(std::string(bytes));
}

std::string requestLogPath(const HttpRequest& request) {
  auto parts = SplitUrl(request.Url);
  if (!parts) return "";
  return parts->rawQuery.empty() ? parts->path : parts->path + "?" + parts->rawQuery;
}

}  // namespace qelvo::core
