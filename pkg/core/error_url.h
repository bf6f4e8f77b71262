// The http(s) URLs inside error texts that the event recorder logs: where
// they start and end, and their standard form without query and fragment,
// which may carry request parameters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::core {

// The URL in its standard form without query and fragment; a password in
// it is masked. nullopt when it does not parse.
std::optional<std::string> StandardForm(std::string_view url);

// Start of a URL at s[i]: "http", an optional "s", "://", and at least one
// URL character. Returns the length of the whole URL, 0 when none starts.
size_t URLLength(std::string_view s, size_t i);

}  // namespace qelvo::core
