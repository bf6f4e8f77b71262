/*
 * Turns a fault value, from the X-Qelvo-Sandbox-Fault header or from a start-up AK=VALUE pair,
 * into a Fault, and turns a Fault into the reply that replaces the usual one. ParseFault accepts
 * four exact, case-sensitive words, delay=MS within 0 to kMaxFaultDelay, or a bare status from 400
 * to 599. FaultReply returns nullopt for kNone and kDelay, so the caller goes on serving and
 * applies the delay itself. ParseKeyFault reuses ParseFault, so a start-up value is accepted only
 * where the header would accept it.
 */
#include "sandbox/gateway/fault.h"

#include <charconv>

#include "sandbox/gateway/messages.h"
#include "sandbox/gateway/reply.h"

namespace qelvo::sandbox {
namespace {

constexpr std::string_view kDelayPrefix = "delay=";

// Accepts only text that from_chars consumes in full. "25" gives 25, while "", "25x", " 25", "+25"
// and out-of-range numbers give nullopt. A leading '-' does parse, so each caller checks the range
// itself.
std::optional<long> WholeNumber(std::string_view text) {
  long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

}  // namespace

Result<Fault> ParseFault(std::string_view value) {
  using Kind = Fault::Kind;
  if (value.empty()) return Fault{};
  if (value == "drop") return Fault{Kind::kDrop, 0, {}};
  if (value == "nonjson") return Fault{Kind::kNonJson, 0, {}};
  if (value == "empty") return Fault{Kind::kEmpty, 0, {}};
  // The delay= form is tested before the status branch. So "delay=-1" and "delay=60001" fail the
  // range check and fall through to the rejection, rather than being tried as a status.
  if (value.substr(0, kDelayPrefix.size()) == kDelayPrefix) {
    auto ms = WholeNumber(value.substr(kDelayPrefix.size()));
    if (ms && *ms >= 0 && *ms <= kMaxFaultDelay.count()) {
      return Fault{Kind::kDelay, 0, std::chrono::milliseconds(*ms)};
    }
  } else if (auto status = WholeNumber(value); status && *status >= 400 && *status <= 599) {
    return Fault{Kind::kStatus, static_cast<int>(*status), {}};
  }
  return Reject(400, "InvalidFault", msg::UnknownFault(value));
}

std::optional<Reply> FaultReply(const Fault& fault, std::string reason, std::string_view request_id) {
  switch (fault.kind) {
    case Fault::Kind::kNone:
    case Fault::Kind::kDelay:
      return std::nullopt;
    case Fault::Kind::kStatus: {
      // The error keeps the chosen status but uses the code InjectedFault, with reason as its
      // message.
      Reply reply = ErrorReply(Reject(fault.status, "InjectedFault", std::move(reason)), request_id);
      if (fault.status == 429) reply.SetHeader("Retry-After", "1");
      return reply;
    }
    case Fault::Kind::kDrop: {
      Reply reply;
      reply.drop = true;
      // A dropped reply sends no status or body; reason is set only so the request log can say
      // why.
      reply.reason = std::move(reason);
      return reply;
    }
    case Fault::Kind::kNonJson: {
      Reply reply = SuccessReply(std::string(msg::kNonJsonBody), request_id, std::move(reason));
      reply.SetHeader("Content-Type", "text/html; charset=utf-8");
      return reply;
    }
    case Fault::Kind::kEmpty:
      return SuccessReply("", request_id, std::move(reason));
  }
  return std::nullopt;
}

// An '=' at position 0 (empty key) or no '=' at all is malformed. Any later '=' stays in the
// value, e.g. "AK=delay=5" gives key AK and value delay=5.
Result<KeyFault> ParseKeyFault(std::string_view text) {
  size_t eq = text.find('=');
  if (eq == 0 || eq == std::string_view::npos) return Error(msg::MalformedKeyFault(text));
  KeyFault key_fault{std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
  auto fault = ParseFault(key_fault.value);
  // An empty value parses as kNone and is refused here, so "AK=" cannot register a key fault that
  // does nothing.
  if (!fault || fault->kind == Fault::Kind::kNone) return Error(msg::MalformedKeyFault(text));
  return key_fault;
}

}  // namespace qelvo::sandbox
