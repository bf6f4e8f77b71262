// Faults a caller asks for with the X-Qelvo-Sandbox-Fault request header, or
// that the sandbox is started with for one access key (--fault AK=VALUE), to
// rehearse how a client copes with throttling, server errors, slowness, lost
// connections and broken answers. The start-up form serves clients that
// cannot add a header, such as qelvo-cli itself.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "sandbox/gateway/http.h"

namespace qelvo::sandbox {

inline constexpr std::string_view kFaultHeader = "X-Qelvo-Sandbox-Fault";
inline constexpr std::chrono::milliseconds kMaxFaultDelay{60000};

struct Fault {
  enum class Kind {
    kNone,
    kStatus,   // "429", "500", "503", any status 400-599: the error document
    kDelay,    // "delay=MS": wait, then answer as usual
    kDrop,     // "drop": close the connection without an answer
    kNonJson,  // "nonjson": 200 with a body that is not JSON
    kEmpty,    // "empty": 200 with an empty body
  };
  Kind kind = Kind::kNone;
  int status = 0;
  std::chrono::milliseconds delay{0};
};

// The fault named by the header's value ("" is none); a 400 Rejection for a
// value that names none.
Result<Fault> ParseFault(std::string_view value);

// The answer that replaces the usual one, or nullopt for kNone and kDelay.
// reason says who asked for the fault; it is the error document's message.
// A 429 carries "Retry-After: 1".
std::optional<Reply> FaultReply(const Fault& fault, std::string reason, std::string_view request_id);

// Access key -> the fault value (as in the header) for requests it signs.
using KeyFaults = std::map<std::string, std::string, std::less<>>;

struct KeyFault {
  std::string access_key;
  std::string value;
};

// "AK=VALUE", split at the first '=', VALUE a fault as in the header.
Result<KeyFault> ParseKeyFault(std::string_view text);

}  // namespace qelvo::sandbox
