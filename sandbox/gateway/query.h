// Query text as the gateway reads it: the raw text of the request target is
// decoded into pairs, and re-encoded in the canonical form that both sides
// sign, so the order of keys in the URL does not matter.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/base/error.h"

namespace qelvo::sandbox {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Splits "a=1&b=x+y" into decoded pairs in the order given: "+" is a space,
// "%XX" a byte; a piece without "=" is a key with an empty value, empty
// pieces are skipped. A "%" not followed by two hex digits is a 400 Rejection.
Result<QueryPairs> ParseQuery(std::string_view raw);

// Keys sorted by byte order, the values of one key in the order given, each
// key and value escaped (letters, digits and -_.~ kept, space as "+", every
// other byte as %XX in upper case), pairs joined with "&".
std::string CanonicalQuery(QueryPairs pairs);

}  // namespace qelvo::sandbox
