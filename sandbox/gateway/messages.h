// Every text of the gateway that a user sees: answers' messages, console
// lines and start-up errors of the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/base/strings.h"

namespace qelvo::sandbox::msg {

// Copies a view into a std::string so it can be joined with + to literals; values shown delimited
// go through Quote instead.
inline std::string S(std::string_view s) { return std::string(s); }

// --- Authentication ---------------------------------------------------------
inline constexpr std::string_view kMissingAuthorization = "missing or empty Gwx-Authorization header";
inline constexpr std::string_view kMalformedAuthorization =
    "malformed Gwx-Authorization header: want \"<access key> "
    "Headers=qelvo-gwx-request-id;gwx-date Signature=<base64 HMAC-SHA256>\"";
inline constexpr std::string_view kMissingDate = "missing Gwx-Date header";
inline constexpr std::string_view kMissingRequestId = "missing Qelvo-Gwx-Request-Id header";

inline std::string UnknownAccessKey(std::string_view ak) {
  return "unknown access key " + Quote(ak);
}
inline std::string MalformedDate(std::string_view date) {
  return "malformed Gwx-Date header " + Quote(date) + ": want UTC time as YYYYMMDDTHHMMSSZ";
}
// now is the sandbox clock in the same text form as date, and minutes is the allowed skew the
// caller passes.
inline std::string StaleDate(std::string_view date, std::string_view now, long minutes) {
  return "Gwx-Date " + S(date) + " is more than " + std::to_string(minutes) +
         " minutes away from the sandbox clock (" + S(now) + ")";
}
inline std::string SignatureMismatch(std::string_view ak) {
  // The hint relies on the mismatch error document filling returnObj.stringToSign.
  return "signature does not match for access key " + Quote(ak) +
         ": check the secret key; returnObj.stringToSign is the text the sandbox signed";
}

// --- Routing and parameters ---------------------------------------------------
inline std::string MalformedQuery(size_t offset) {
  // offset is a byte position in the raw query text, as ParseQuery reports it.
  return "malformed query text: bad percent escape at byte " + std::to_string(offset);
}
inline std::string HostWithoutService(std::string_view host) {
  // The wording matches the host form routing expects, <service>-global.<domain>.
  return "host " + Quote(host) + " names no service: want <service>-global.<domain>";
}
inline std::string UnknownService(std::string_view service) {
  return "unknown service " + Quote(service) + ": no product of the catalogue uses it";
}
inline std::string UnknownAction(std::string_view service, std::string_view method,
                                 std::string_view path) {
  return "no action of service " + Quote(service) + " at " + S(method) + " " + S(path);
}
inline std::string MethodNotAllowed(std::string_view service, std::string_view method,
                                    std::string_view path, std::string_view allowed) {
  return "method " + S(method) + " not allowed at " + S(path) + " of service " + Quote(service) +
         ": use " + S(allowed);
}
inline std::string BodyNotJson(std::string_view detail) {
  return "request body is not JSON: " + S(detail);
}
inline std::string BodyTooDeep(size_t max_depth) {
  // max_depth counts nested arrays and objects; 512 gives the message the tests expect.
  return "request body nests deeper than " + std::to_string(max_depth) + " arrays and objects";
}
inline std::string BodyTooLarge(size_t max_bytes) {
  // max_bytes >> 20 rounds down to whole MiB: 1,048,576 and 1,572,864 both show 1, and 524,288
  // shows 0.
  return "request body is larger than " + std::to_string(max_bytes >> 20) + " MiB";
}
inline constexpr std::string_view kBodyNotObject = "request body is not a JSON object";
inline std::string MissingParameters(std::string_view names) {
  return "missing required parameters: " + S(names);
}
inline constexpr std::string_view kSuccess = "success";

// --- Fault injection -------------------------------------------------------------
inline std::string UnknownFault(std::string_view value) {
  // The accepted forms listed here must match what ParseFault accepts and kMaxFaultDelay (60000
  // ms).
  return "unknown X-Qelvo-Sandbox-Fault value " + Quote(value) +
         ": use a status from 400 to 599, delay=MS (0 to 60000), drop, nonjson or empty";
}
inline std::string InjectedFault(std::string_view value) {
  // The header value is included unquoted. InjectedKeyFault quotes the access key but not the
  // value, and tests compare both texts exactly.
  return "fault injected by X-Qelvo-Sandbox-Fault: " + S(value);
}
inline std::string InjectedKeyFault(std::string_view access_key, std::string_view value) {
  return "fault injected by --fault for access key " + Quote(access_key) + ": " + S(value);
}
// Sent with a text/html Content-Type by FaultReply. It must never parse as JSON, which the tests
// assert.
inline constexpr std::string_view kNonJsonBody =
    "<html><body>not JSON: a fault injected by qelvo-sandbox</body></html>\n";

// --- Start-up -----------------------------------------------------------------
inline std::string MalformedCredential(std::string_view value) {
  return "malformed key pair " + Quote(value) + ": want AK:SK, both not empty";
}
inline std::string MalformedKeyFault(std::string_view value) {
  // Gives the same fault list as UnknownFault, preceded by the AK=VALUE form ParseKeyFault splits
  // at the first '='.
  return "malformed fault " + Quote(value) +
         ": want AK=VALUE, VALUE a status from 400 to 599, delay=MS (0 to 60000), drop, nonjson or empty";
}
inline std::string MalformedAnswerFile(std::string_view value) {
  return "malformed answer file " + Quote(value) + ": want PRODUCT/ACTION=FILE";
}
inline std::string AnswerFileForUnknownAction(std::string_view product, std::string_view action) {
  return "--answer-file names " + S(product) + "/" + S(action) + ", which the catalogue does not have";
}
inline std::string OpenSslFailed(std::string_view what, std::string_view cause) {
  return "OpenSSL: " + S(what) + " failed: " + S(cause);
}
inline std::string CannotReadIndex(std::string_view cause) {
  return "cannot read api/action.json: " + S(cause);
}
inline std::string CannotDecodeIndex(std::string_view cause) {
  return "cannot decode api/action.json: " + S(cause);
}
inline std::string DocumentWarning(std::string_view product, std::string_view action,
                                   std::string_view cause) {
  return "qelvo-sandbox: warning: " + S(product) + " " + S(action) +
         ": no parameter checks: " + S(cause);
}
inline constexpr std::string_view kServerInvalid = "cannot load the server certificate or key";
inline std::string CannotListen(int port) {
  // The message names loopback only; the port is the one the server tried.
  return "cannot listen on 127.0.0.1:" + std::to_string(port);
}
inline constexpr std::string_view kAcceptFailed = "the listening socket failed; no longer serving";
inline std::string StatsBody(uint64_t connections, uint64_t requests) {
  // Builds the JSON by hand; both values are decimal numbers, so no escaping is needed.
  return "{\"connections\":" + std::to_string(connections) + ",\"requests\":" + std::to_string(requests) + "}";
}
inline constexpr std::string_view kStatsReason = "sandbox stats";

}  // namespace qelvo::sandbox::msg
