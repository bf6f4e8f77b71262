// Every text that qelvo-sandbox shows a user: answers' messages, console
// lines and start-up errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/base/strings.h"

namespace qelvo::sandbox::msg {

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
inline std::string StaleDate(std::string_view date, std::string_view now, long minutes) {
  return "Gwx-Date " + S(date) + " is more than " + std::to_string(minutes) +
         " minutes away from the sandbox clock (" + S(now) + ")";
}
inline std::string SignatureMismatch(std::string_view ak) {
  return "signature does not match for access key " + Quote(ak) +
         ": check the secret key; returnObj.stringToSign is the text the sandbox signed";
}

// --- Routing and parameters ---------------------------------------------------
inline std::string MalformedQuery(size_t offset) {
  return "malformed query text: bad percent escape at byte " + std::to_string(offset);
}
inline std::string HostWithoutService(std::string_view host) {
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
  return "request body nests deeper than " + std::to_string(max_depth) + " arrays and objects";
}
inline constexpr std::string_view kBodyNotObject = "request body is not a JSON object";
inline std::string MissingParameters(std::string_view names) {
  return "missing required parameters: " + S(names);
}
inline constexpr std::string_view kSuccess = "success";

// --- Stateful emulation ----------------------------------------------------------
inline std::string ItemNotFound(std::string_view kind, std::string_view id_field, std::string_view id) {
  return "no " + S(kind) + " with " + S(id_field) + " " + Quote(id);
}
inline std::string TokenReused(std::string_view action, std::string_view token) {
  return "clientToken " + Quote(token) + " was already used for " + S(action) +
         " with other parameters: send a new token for a new resource";
}
inline std::string BadStateFile(std::string_view path, std::string_view cause) {
  return "cannot load state file " + S(path) + ": " + S(cause);
}
inline std::string StateTooDeep(size_t max_depth) {
  return "nests deeper than " + std::to_string(max_depth) + " arrays and objects";
}
inline std::string StateItemWithoutId(std::string_view kind, std::string_view id_field) {
  return "an item of " + Quote(kind) + " has no text " + S(id_field);
}
inline std::string BadUntil(std::string_view value) {
  return "\"until\" is " + S(value) + ": want whole milliseconds since 1970";
}
inline constexpr std::string_view kStateFileShape =
    "not a state file of qelvo-sandbox: want {\"items\":{\"<product> <Kind>\":[{\"item\":{...},\"phase\":...}]}}";
inline std::string KindLine(std::string_view product, std::string_view kind, std::string_view id_field) {
  return S(product) + " " + S(kind) + " " + S(id_field);
}

// --- Fault injection -------------------------------------------------------------
inline std::string UnknownFault(std::string_view value) {
  return "unknown X-Qelvo-Sandbox-Fault value " + Quote(value) +
         ": use a status from 400 to 599, delay=MS (0 to 60000), drop, nonjson or empty";
}
inline std::string InjectedFault(std::string_view value) {
  return "fault injected by X-Qelvo-Sandbox-Fault: " + S(value);
}
inline std::string InjectedKeyFault(std::string_view access_key, std::string_view value) {
  return "fault injected by --fault for access key " + Quote(access_key) + ": " + S(value);
}
inline constexpr std::string_view kNonJsonBody =
    "<html><body>not JSON: a fault injected by qelvo-sandbox</body></html>\n";

// --- Start-up -----------------------------------------------------------------
inline constexpr std::string_view kUsage =
    "usage: qelvo-sandbox --state-dir DIR [--port N] [--credential AK:SK ...] [--fault AK=VALUE ...]\n"
    "                     [--settle SECONDS] [--state-file FILE] [--seed N] [--list-kinds | --stateless]\n"
    "                     [--answer-file PRODUCT/ACTION=FILE ...]\n"
    "\n"
    "A local stand-in for the Qelvo API gateway, serving HTTPS on 127.0.0.1.\n"
    "  --state-dir DIR        keeps the CA, the server certificate and the demo key pair\n"
    "  --port N               port to listen on; 0 (the default) picks a free one\n"
    "  --credential AK:SK     accept this key pair (repeatable); without it a demo pair\n"
    "                         is created in DIR and printed\n"
    "  --fault AK=VALUE       answer every authentic request signed with access key AK\n"
    "                         with a fault (repeatable; AK must come with --credential):\n"
    "                         a status from 400 to 599, delay=MS, drop, nonjson or empty\n"
    "  --answer-file PRODUCT/ACTION=FILE\n"
    "                         answer the action with the bytes of FILE (repeatable)\n"
    "\n"
    "Resources of the catalogue's kinds are created, listed, changed and deleted:\n"
    "  --settle SECONDS       delay of the creating and deleting states (default 2; 0: at once)\n"
    "  --state-file FILE      keep the items in FILE (JSON), read at start\n"
    "  --seed N               start with N items of every kind (when there are none)\n"
    "  --list-kinds           print the kinds, one \"<product> <Kind> <idField>\" a line, and exit\n"
    "  --stateless            answer every action with its response example instead\n";
inline std::string BadArgument(std::string_view arg) { return "bad argument " + Quote(arg); }
inline std::string MissingValue(std::string_view flag) { return "flag " + S(flag) + " needs a value"; }
inline constexpr std::string_view kMissingStateDir = "--state-dir is required";
inline std::string BadPort(std::string_view value) {
  return "bad port " + Quote(value) + ": want 0 to 65535";
}
inline std::string BadSettle(std::string_view value) {
  return "bad --settle " + Quote(value) + ": want seconds from 0 to 86400";
}
inline std::string BadSeed(std::string_view value) {
  return "bad --seed " + Quote(value) + ": want a count from 0 to 10000";
}
inline constexpr std::string_view kStatelessWithState =
    "--stateless keeps no items: it cannot be combined with --settle, --state-file or --seed";
inline std::string MalformedCredential(std::string_view value) {
  return "malformed key pair " + Quote(value) + ": want AK:SK, both not empty";
}
inline std::string MalformedKeyFault(std::string_view value) {
  return "malformed fault " + Quote(value) +
         ": want AK=VALUE, VALUE a status from 400 to 599, delay=MS (0 to 60000), drop, nonjson or empty";
}
inline std::string FaultForUnknownKey(std::string_view access_key) {
  return "--fault names access key " + Quote(access_key) + ", which no --credential gives";
}
inline std::string DuplicateKeyFault(std::string_view access_key) {
  return "more than one --fault for access key " + Quote(access_key);
}
inline std::string MalformedAnswerFile(std::string_view value) {
  return "malformed answer file " + Quote(value) + ": want PRODUCT/ACTION=FILE";
}
inline std::string AnswerFileForUnknownAction(std::string_view product, std::string_view action) {
  return "--answer-file names " + S(product) + "/" + S(action) + ", which the catalogue does not have";
}
inline std::string CannotCreateDir(std::string_view dir, std::string_view cause) {
  return "cannot create state directory " + S(dir) + ": " + S(cause);
}
inline std::string CannotRestrictDir(std::string_view dir, std::string_view cause) {
  return "cannot make state directory " + S(dir) + " private (0700): " + S(cause);
}
inline std::string CannotWrite(std::string_view path, std::string_view cause) {
  return "cannot write " + S(path) + ": " + S(cause);
}
inline std::string CannotLock(std::string_view path, std::string_view cause) {
  return "cannot lock " + S(path) + ": " + S(cause);
}
inline std::string Locked(long pid) {
  return "in use by another qelvo-sandbox" + (pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string()) +
         ": give each sandbox its own --state-file";
}
inline std::string CannotRead(std::string_view path, std::string_view cause) {
  return "cannot read " + S(path) + ": " + S(cause);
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
  return "cannot listen on 127.0.0.1:" + std::to_string(port);
}
inline constexpr std::string_view kAcceptFailed = "the listening socket failed; no longer serving";
inline std::string Failed(std::string_view cause) { return "qelvo-sandbox: " + S(cause); }
inline std::string ExportDomain(int port) {
  return "export QELVO_API_DOMAIN=localhost:" + std::to_string(port);
}
inline std::string ExportCaBundle(std::string_view path) {
  return "export QELVO_CA_BUNDLE=" + S(path);
}
inline std::string ExportAk(std::string_view ak) { return "export QELVO_AK=" + S(ak); }
inline std::string ExportSk(std::string_view sk) { return "export QELVO_SK=" + S(sk); }
inline std::string Listening(int port) {
  return "qelvo-sandbox: listening on https://127.0.0.1:" + std::to_string(port);
}
inline std::string StatsBody(uint64_t connections, uint64_t requests) {
  return "{\"connections\":" + std::to_string(connections) + ",\"requests\":" + std::to_string(requests) + "}";
}
inline constexpr std::string_view kStatsReason = "sandbox stats";
inline constexpr std::string_view kStopped = "qelvo-sandbox: stopped";

}  // namespace qelvo::sandbox::msg
