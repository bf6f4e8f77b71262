// The answer of a call and the service's error document.
#pragma once

#include <ostream>
#include <string>

#include "pkg/base/error.h"
#include "pkg/core/http.h"
#include "pkg/json/document.h"
#include "pkg/json/value.h"

namespace qelvo::core {

// The service's error document; an error detail whose text is Error().
struct ResponseError : ErrorDetail {
  std::string StatusCode;  // "statusCode"
  std::string RequestId;   // "requestId"
  json::Value ReturnObj;   // "returnObj"
  std::string Code;        // "code"
  std::string Message;     // "message"
  std::string GwxErrCode;  // "gwxErrCode"
  std::string Error_;      // "error"

  // The record as compact JSON, the seven keys always present in the order
  // above; "" if it cannot be encoded.
  std::string Error() const;
};

struct Response {
  HttpRequest Request;    // the request of the call
  HttpResponse Response;  // the answer of the last attempt

  // For a 2xx status, decodes the first JSON value of the body into dest
  // (numbers as doubles; a JSON null leaves dest as it was; what follows the
  // first value is not looked at). For any other status, the body decoded as
  // a ResponseError, returned as the error. The body stays readable.
  Status Parse(json::Value& dest) const;
  // As above for a destination that must be an object.
  Status Parse(json::Object& dest) const;
  // Parse into an object, read as a document (a null as an empty object).
  // The body moves into the document and is no longer readable here, so a
  // large answer is never held twice.
  Result<json::Document> TakeDocument();

};

// The error document in body as a ResponseError, or the decoder's error.
Result<ResponseError> DecodeResponseError(std::string_view body);

}  // namespace qelvo::core
