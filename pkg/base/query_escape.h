// The query escaping that requests are signed with; the client and the
// sandbox must agree on it byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace qelvo {

// ASCII letters, digits and -_.~ stay, a space becomes "+", every other byte
// %XX with upper-case hexadecimal digits.
std::string QueryEscape(std::string_view text);

}  // namespace qelvo
