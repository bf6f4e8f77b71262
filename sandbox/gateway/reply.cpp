/*
 * Builds the gateway's replies. ErrorReply turns any Error into the JSON error document. It takes
 * the status, code, returnObj data and extra headers from an attached Rejection, and answers 500
 * "InternalError" when the error has none. Other code creates those Rejection-carrying errors
 * through Reject. SuccessReply and DefaultSuccessBody build the success side. Both reply builders
 * add the same headers through AddCommonHeaders.
 */
#include "sandbox/gateway/reply.h"

#include <nlohmann/json.hpp>

#include "sandbox/gateway/messages.h"

namespace qelvo::sandbox {
namespace {

// The service's own status code of a failed call, as text in error documents.
constexpr std::string_view kFailureStatusCode = "900";
// The success code is written as a JSON number, unlike the failure code, which is text.
constexpr int kSuccessStatusCode = 800;

// A status without its own name becomes "GWX_" plus its number, for example 408 gives "GWX_408".
std::string GwxErrCode(int status) {
  switch (status) {
    case 400: return "GWX_BAD_REQUEST";
    case 401: return "GWX_UNAUTHORIZED";
    case 403: return "GWX_FORBIDDEN";
    case 404: return "GWX_NOT_FOUND";
    case 405: return "GWX_METHOD_NOT_ALLOWED";
    case 429: return "GWX_THROTTLED";
    case 500: return "GWX_INTERNAL_ERROR";
    case 502: return "GWX_BAD_GATEWAY";
    case 503: return "GWX_UNAVAILABLE";
    case 504: return "GWX_TIMEOUT";
    default: return "GWX_" + std::to_string(status);
  }
}

void AddCommonHeaders(Reply& reply, std::string_view request_id) {
  reply.headers.emplace_back("Content-Type", "application/json");
  // An empty request id adds no header.
  if (!request_id.empty()) reply.headers.emplace_back("qelvo-gwx-request-id", std::string(request_id));
}

}  // namespace

Error Reject(int status, std::string code, std::string message, Rejection::Data return_obj) {
  return Error::WithDetail(std::move(message), std::make_shared<Rejection>(
                                                   status, std::move(code), std::move(return_obj)));
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
  }
}

Reply ErrorReply(const Error& error, std::string_view request_id) {
  const Rejection* rejection = error.As<Rejection>();
  int status = rejection ? rejection->status : 500;
  // ordered_json keeps the keys in the order they are assigned below.
  nlohmann::ordered_json doc;
  doc["statusCode"] = kFailureStatusCode;
  doc["requestId"] = request_id;
  // The member stays null unless the Rejection has data; the loop then turns it into an object of
  // text members.
  doc["returnObj"] = nullptr;
  if (rejection && !rejection->return_obj.empty()) {
    for (const auto& [name, value] : rejection->return_obj) doc["returnObj"][name] = value;
  }
  doc["code"] = rejection ? rejection->code : "InternalError";
  doc["message"] = error.message();
  doc["gwxErrCode"] = GwxErrCode(status);
  doc["error"] = ReasonPhrase(status);

  Reply reply;
  reply.status = status;
  // The replace handler substitutes invalid UTF-8, for example from a caller's text in the
  // message, instead of letting dump throw.
  reply.body = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The reason is not in the body; the server writes it on its log line.
  reply.reason = (rejection ? rejection->code : std::string("InternalError")) + ": " + error.message();
  AddCommonHeaders(reply, request_id);
  // Rejection headers come after the common ones, for example Allow on a 405.
  if (rejection) reply.headers.insert(reply.headers.end(), rejection->headers.begin(), rejection->headers.end());
  return reply;
}

// The status is left at Reply's default.
Reply SuccessReply(std::string body, std::string_view request_id, std::string reason) {
  Reply reply;
  reply.body = std::move(body);
  reply.reason = std::move(reason);
  AddCommonHeaders(reply, request_id);
  return reply;
}

std::string DefaultSuccessBody(std::string_view request_id) {
  nlohmann::ordered_json doc;
  doc["statusCode"] = kSuccessStatusCode;
  doc["message"] = msg::kSuccess;
  doc["requestId"] = request_id;
  doc["returnObj"] = nlohmann::json::object();
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qelvo::sandbox
