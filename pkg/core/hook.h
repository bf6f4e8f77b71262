// Observers of an exchange: the hook interfaces the client calls around
// every call, and the two hooks that every API call of the program installs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "pkg/core/context.h"
#include "pkg/core/http.h"
#include "pkg/core/runtime.h"
#include "pkg/core/telemetry.h"
#include "pkg/json/value.h"

namespace qelvo::core {

// Called once before the attempts of a call (BeforeRequest; what it changes
// in the request reaches every attempt) and once after the last attempt
// (AfterResponse, only when there is a response).
class Hook {
 public:
  virtual ~Hook() = default;
  virtual void AfterResponse(const Context& ctx, const HttpResponse& response) = 0;
  virtual void BeforeRequest(const Context& ctx, HttpRequest& request) = 0;
};

// A hook may also implement this to learn the outcome of the whole call:
// the response of the last attempt (or none) and the final error (or none).
class RequestDoneHook {
 public:
  virtual ~RequestDoneHook() = default;
  virtual void AfterRequest(const Context& ctx, const HttpRequest& request, const HttpResponse* response,
                            const std::optional<Error>& err) = 0;
};

// Called after every attempt with the call's request, the attempt's
// response (or none) and the attempt's error (or none).
using MetricsRecorderFn =
    std::function<void(const HttpRequest& request, const HttpResponse* response, const std::optional<Error>& err)>;

// Puts the program's User-Agent on every request.
class MetricHttpHook final : public Hook {
 public:
  explicit MetricHttpHook(std::string cliVersion) : CliVersion(std::move(cliVersion)) {}

  // Sets "User-Agent" to "qelvo-cli-official/<CliVersion>", replacing any value.
  void BeforeRequest(const Context& ctx, HttpRequest& request) override;
  void AfterResponse(const Context& ctx, const HttpResponse& response) override;

  std::string CliVersion;
};

// Hands every call, with decoded copies of its payloads, to the event
// recorder. Serves one call at a time: BeforeRequest restarts its clock.
class HTTPLogHook final : public Hook, public RequestDoneHook {
 public:
  HTTPLogHook(std::shared_ptr<Recorder> recorder, std::string product, std::string action,
              std::shared_ptr<const Runtime> runtime = nullptr);

  void BeforeRequest(const Context& ctx, HttpRequest& request) override;
  void AfterResponse(const Context& ctx, const HttpResponse& response) override;
  // Records method, endpoint, path, status (0 without a response), request
  // id, the time since BeforeRequest (0 if it never ran), both payloads and
  // the error.
  void AfterRequest(const Context& ctx, const HttpRequest& request, const HttpResponse* response,
                    const std::optional<Error>& err) override;

 private:
  std::shared_ptr<Recorder> recorder;
  std::string product;
  std::string action;
  std::optional<MonoTime> start;
  std::shared_ptr<const Runtime> runtime;
};

std::shared_ptr<HTTPLogHook> NewHTTPLogHook(std::shared_ptr<Recorder> recorder, std::string product,
                                            std::string action, std::shared_ptr<const Runtime> runtime = nullptr);

// The request's query parameters (decoded; one value as text, several as a
// list) overlaid with the top-level members of a JSON object body, or the
// body under "body" when it is not an object; none when that is empty.
std::optional<json::Value> requestPayload(const HttpRequest* request);

// The decoded response body, read in place (it stays the response's, and
// must outlive the document), or a body that is not JSON as a text; none
// without a response or with an empty body.
std::optional<json::Document> responsePayload(const HttpResponse* response);

// The bytes of a body, or none when there is no body. Bodies are held in
// memory, so reading leaves them whole for the next reader.
const std::string* readAndRestoreBody(const std::optional<std::string>& body);

// Exactly one JSON value (white space around it allowed), else the bytes as
// text.
json::Value decodeJSONOrString(std::string_view bytes);

// The URL's path, then "?" and the raw query when there is one.
std::string requestLogPath(const HttpRequest& request);

}  // namespace qelvo::core
