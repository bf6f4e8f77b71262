// Authentication of one request: the signature in Gwx-Authorization, the
// access key it names, and the freshness of Gwx-Date.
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

// Access key -> secret key.
using Credentials = std::map<std::string, std::string, std::less<>>;

using TimePoint = std::chrono::system_clock::time_point;

// How far Gwx-Date may be from the sandbox clock, either way: wide enough for
// unsynchronised laptops, short enough that a captured request soon expires.
inline constexpr std::chrono::minutes kDateTolerance{15};

// "20240102T030405Z" in UTC; nullopt for any other shape or an impossible date.
// In whole seconds, which hold every four-digit year (a TimePoint ends in 2262).
std::optional<std::chrono::sys_seconds> ParseGwxDate(std::string_view text);
std::string FormatGwxDate(TimePoint t);

// The access key of an authentic request, or an Error with a Rejection: 401
// when the headers are missing or malformed or the key is unknown, 403 when
// the signature does not match or the date is stale. canonical_query is the
// request's query in signed form.
Result<std::string> Authenticate(const HttpRequest& request, std::string_view canonical_query,
                    const Credentials& credentials, TimePoint now);

}  // namespace qelvo::sandbox
