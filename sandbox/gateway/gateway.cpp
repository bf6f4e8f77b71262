/*
 * Handles one request from start to finish: pick a request id, apply a header fault, authenticate,
 * apply the access key's start-up fault, then route, validate and answer. Handle wraps Answer,
 * which wraps Serve. Each stage turns a failed Result into the error document through ErrorReply
 * with the same request id. Serve prefers the route's fixed answer, then the emulator's answer,
 * then the catalogue example or a default success body. Delays are only recorded on the Reply for
 * the server to honour; nothing here sleeps.
 */
#include "sandbox/gateway/gateway.h"

#include <openssl/rand.h>

#include <array>
#include <nlohmann/json.hpp>

#include "sandbox/common/json_depth.h"
#include "sandbox/gateway/fault.h"
#include "sandbox/gateway/messages.h"
#include "sandbox/gateway/query.h"
#include "sandbox/gateway/reply.h"

namespace qelvo::sandbox {
namespace {

// Makes a random 36-character id in the 8-4-4-4-12 hex layout of a version-4 UUID. Byte 6 gets
// version nibble 4, byte 8 gets variant bits 10, and a hyphen goes before bytes 4, 6, 8 and 10.
std::string NewRequestId() {
  std::array<unsigned char, 16> b{};
  RAND_bytes(b.data(), static_cast<int>(b.size()));
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[b[i] >> 4];
    id += kHex[b[i] & 15];
  }
  return id;
}

// nlohmann's texts begin with "[json.exception.parse_error.101] ".
std::string ParseErrorText(const std::exception& e) {
  // Keeps only what follows the first "] ", dropping the bracketed exception tag; a text without
  // that mark is returned whole.
  std::string_view text = e.what();
  size_t close = text.find("] ");
  return std::string(close == std::string_view::npos ? text : text.substr(close + 2));
}

// The body as a JSON object; null when there is no body.
Result<nlohmann::json> ParseBody(const std::string& body) {
  if (body.empty()) return nlohmann::json();
  // Depth is checked on the raw text before nlohmann parses it, so an extremely nested body is
  // refused without the parser descending into it.
  if (!NestsAtMost(body, kMaxRequestDepth)) {
    return Reject(400, "InvalidBody", msg::BodyTooDeep(kMaxRequestDepth));
  }
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& e) {
    return Reject(400, "InvalidBody", msg::BodyNotJson(ParseErrorText(e)));
  }
  // Valid JSON that is not an object, such as [1] or 5, is refused too. A non-null result is
  // therefore always an object.
  if (!value.is_object()) return Reject(400, "InvalidBody", std::string(msg::kBodyNotObject));
  return value;
}

// Collects every missing name into one message instead of stopping at the first. Example: no body
// for a route needing regionID and name gives "regionID (query)"-style entries "regionID (body),
// name (body)". A query key counts as given even with an empty value. A body member counts only
// when present and not null. A name sent in the query does not satisfy a body requirement.
Status CheckRequired(const Route& route, const QueryPairs& query, const nlohmann::json& body) {
  std::string missing;
  auto note = [&](const std::string& name, std::string_view where) {
    missing += (missing.empty() ? "" : ", ") + name + " (" + std::string(where) + ")";
  };
  for (const auto& name : route.required_query) {
    bool given = false;
    for (const auto& [key, _] : query) given = given || key == name;
    if (!given) note(name, "query");
  }
  for (const auto& name : route.required_body) {
    // body is null when the request had no body, so is_object guards the lookups.
    bool given = body.is_object() && body.contains(name) && !body[name].is_null();
    if (!given) note(name, "body");
  }
  if (missing.empty()) return Status::Ok();
  return Reject(400, "MissingParameters", msg::MissingParameters(missing));
}

}  // namespace

// Header lookup ignores case. The loop checks every byte, so one space or non-ASCII byte replaces
// the whole id with a fresh one, as does an absent header.
std::string RequestIdOf(const HttpRequest& request) {
  std::string_view id = request.Header("Qelvo-Gwx-Request-Id");
  bool plain = !id.empty() && id.size() <= 64;
  for (char c : id) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    plain = plain && ok;
  }
  return plain ? std::string(id) : NewRequestId();
}

Kinds KindsOf(const Router& router) {
  std::vector<CatalogueAction> actions;
  // Each route contributes its product, action and example; Kinds::Discover derives the resource
  // kinds from that list.
  for (const Route* route : router.Routes()) actions.push_back({route->product, route->action, route->example});
  return Kinds::Discover(actions);
}

Gateway::Gateway(Router router, Credentials credentials, KeyFaults faults, Clock clock,
                 std::shared_ptr<const Emulator> emulator)
    : router_(std::move(router)),
      credentials_(std::move(credentials)),
      faults_(std::move(faults)),
      clock_(std::move(clock)),
      emulator_(std::move(emulator)) {}

Reply Gateway::Handle(const HttpRequest& request) const {
  std::string request_id = RequestIdOf(request);
  std::string_view fault_value = request.Header(kFaultHeader);
  // An unparsable header value is refused with 400 before authentication. A replacing fault
  // returns at once, so header faults apply even to unsigned requests and unknown paths. Only
  // kNone and kDelay go on to Answer, and the header's delay is added to whatever delay the key's
  // fault set.
  auto fault = ParseFault(fault_value);
  if (!fault) return ErrorReply(fault.error(), request_id);
  if (auto injected = FaultReply(*fault, msg::InjectedFault(fault_value), request_id)) return *injected;

  Reply reply = Answer(request, request_id);
  reply.delay += fault->delay;
  return reply;
}

Reply Gateway::Answer(const HttpRequest& request, std::string_view request_id) const {
  std::string_view target = request.target;
  size_t mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  // A target without '?' has an empty query; substr(0, npos) keeps the whole target as the path.
  std::string_view raw_query = mark == std::string_view::npos ? "" : target.substr(mark + 1);

  auto query = ParseQuery(raw_query);
  if (!query) return ErrorReply(query.error(), request_id);
  // The signature is checked over the canonical form of the parsed query, not over the raw text in
  // the URL.
  auto access_key = Authenticate(request, CanonicalQuery(*query), credentials_, clock_());
  if (!access_key) return ErrorReply(access_key.error(), request_id);

  std::chrono::milliseconds delay{0};
  if (auto given = faults_.find(*access_key); given != faults_.end()) {
    // The stored value is parsed on every request; an invalid one gives the InvalidFault error
    // document.
    auto fault = ParseFault(given->second);
    if (!fault) return ErrorReply(fault.error(), request_id);
    std::string reason = msg::InjectedKeyFault(given->first, given->second);
    if (auto injected = FaultReply(*fault, std::move(reason), request_id)) return *injected;
    delay = fault->delay;
  }
  auto served = Serve(request, path, *query, request_id);
  Reply reply = served ? std::move(*served) : ErrorReply(served.error(), request_id);
  // The key's delay applies to every reply Serve yields, refusals from routing or parameter checks
  // included, and overwrites any delay already set there.
  reply.delay = delay;
  return reply;
}

Result<Reply> Gateway::Serve(const HttpRequest& request, std::string_view path, const QueryPairs& query,
                             std::string_view request_id) const {
  // The checks run in a fixed order: service from Host, route by method and path, body JSON, then
  // required parameters. The first failure decides the code, e.g. an unknown path with a broken
  // body reports UnknownAction.
  auto service = ServiceOfHost(request.Header("Host"));
  if (!service) return service.error();
  auto route = router_.Find(*service, request.method, path);
  if (!route) return route.error();
  auto body = ParseBody(request.body);
  if (!body) return body.error();
  if (Status s = CheckRequired(**route, query, *body); !s) return s.error();

  const Route& r = **route;
  if (r.fixed_answer) return SuccessReply(*r.fixed_answer, request_id, r.product + " " + r.action);
  // Only an empty example falls back to the default success document carrying the request id.
  std::string example = r.example.empty() ? DefaultSuccessBody(request_id) : r.example;
  if (emulator_) {
    EmulatorRequest call{r.product, r.action, example, query, request.body, std::string(request_id)};
    // When the emulator gives no answer, the example is served. A non-200 answer becomes an error
    // document with the emulator's status and code, and its body as the message.
    if (auto answer = emulator_->Answer(call)) {
      if (answer->status != 200) return Reject(answer->status, std::move(answer->code), std::move(answer->body));
      return SuccessReply(std::move(answer->body), request_id, r.product + " " + r.action);
    }
  }
  return SuccessReply(std::move(example), request_id, r.product + " " + r.action);
}

}  // namespace qelvo::sandbox
