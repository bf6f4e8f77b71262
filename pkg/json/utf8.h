// UTF-8 scanning shared by the decoder (which repairs invalid input) and the
// encoder (which escapes it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qelvo::json::internal {

// Length of the valid UTF-8 sequence at text[i], or 0 when the byte there
// does not start one (overlong forms, surrogates and values beyond U+10FFFF
// are invalid). Decodes in full, for every byte.
size_t DecodedSequenceLength(std::string_view text, size_t i);

// What DecodedSequenceLength says. Answers hold millions of two- and
// three-byte characters (CJK text above all); those are settled inline from
// their lead byte and continuation bits, where an out-of-line decoding of
// each was a tenth of the time of a large answer. The three-byte leads left
// out, E0 and ED, are the ones that can start an overlong form or a
// surrogate.
inline size_t ValidSequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  auto continues = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 3 <= text.size() && continues(i + 1) &&
      continues(i + 2)) {
    return 3;
  }
  if (lead >= 0xC2 && lead <= 0xDF && i + 2 <= text.size() && continues(i + 1)) return 2;
  return DecodedSequenceLength(text, i);
}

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
