// Text helpers shared by every module's messages.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qelvo {

// Double-quoted, escaped text in the style of a %q verb: printable Unicode is
// kept as is; \a \b \f \n \r \t \v \\ \" are escaped, other control characters
// as \xNN (below 0x80) or \uNNNN, invalid UTF-8 bytes as \xNN.
std::string Quote(std::string_view text);

// Number of Unicode code points (invalid bytes count one each).
size_t CodePointCount(std::string_view text);

// fmt with each "%s" replaced by the next of args, in order; a "%s" without
// an argument left stays as it is. Messages are kept as such templates so
// each module's wording stands in one place.
std::string Fill(std::string_view fmt, std::initializer_list<std::string_view> args);

// text without the white space (ASCII and Unicode White_Space, such as
// U+00A0 and U+3000) at either end.
std::string_view TrimSpace(std::string_view text);

}  // namespace qelvo
