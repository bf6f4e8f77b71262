// The gateway's answers: the service's error document for every refusal and
// a success document when the catalogue has no usable response example.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/base/error.h"
#include "sandbox/gateway/http.h"

namespace qelvo::sandbox {

// Why the gateway refuses a request: the HTTP status and a stable code. It
// rides on a qelvo::Error whose text is the message shown to the caller.
struct Rejection : ErrorDetail {
  // Text members of returnObj; none: returnObj is null.
  using Data = std::map<std::string, std::string>;
  Rejection(int status, std::string code, Data return_obj)
      : status(status), code(std::move(code)), return_obj(std::move(return_obj)) {}
  int status;
  std::string code;
  Data return_obj;  // empty unless the refusal has data to show
  std::vector<std::pair<std::string, std::string>> headers;  // extra answer headers
};

Error Reject(int status, std::string code, std::string message, Rejection::Data return_obj = {});

// The error document with its seven keys; an error without a Rejection is
// answered as 500.
Reply ErrorReply(const Error& error, std::string_view request_id);

// 200 with body, a JSON object given as text.
Reply SuccessReply(std::string body, std::string_view request_id, std::string reason);

// {"statusCode":800,"message":"success","requestId":...,"returnObj":{}}
std::string DefaultSuccessBody(std::string_view request_id);

// The status's standard reason phrase ("Not Found"), or "Error".
std::string_view ReasonPhrase(int status);

}  // namespace qelvo::sandbox
