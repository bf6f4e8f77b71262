// UTF-8 scanning shared by the decoder (which repairs invalid input) and the
// encoder (which escapes it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qelvo::json::internal {

// Length of the valid UTF-8 sequence at text[i], or 0 when the byte there
// does not start one (overlong forms, surrogates and values beyond U+10FFFF
// are invalid).
size_t ValidSequenceLength(std::string_view text, size_t i);

// Whether text is entirely valid UTF-8.
bool IsValidUTF8(std::string_view text);

// text with every byte that is not part of a valid sequence replaced by
// U+FFFD, one replacement per byte.
std::string ReplaceInvalidUTF8(std::string_view text);

// Each escape of a lone surrogate (\ud800 without a low one after it, or a
// low one without a high one before) in the strings of a JSON text becomes
// \ufffd, which has the same length, so positions in the text still hold.
// False when there was none.
bool ReplaceLoneSurrogateEscapes(std::string* text);

}  // namespace qelvo::json::internal
