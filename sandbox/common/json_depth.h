// How deep a JSON text nests, found by a flat scan before any parser sees
// it: converting and printing the JSON types recurse once per level, so a
// text nested a hundred thousand levels deep would overflow a worker's stack.
#pragma once

#include <cstddef>
#include <string_view>

namespace qelvo::sandbox {

// Requests may nest this deep; state files a few levels more, for the
// envelope around the items they hold.
inline constexpr size_t kMaxRequestDepth = 512;
inline constexpr size_t kMaxStateDepth = kMaxRequestDepth + 32;

// Whether no array or object of text (which need not be valid JSON) opens
// more than max levels deep; brackets inside strings do not count.
bool NestsAtMost(std::string_view text, size_t max);

}  // namespace qelvo::sandbox
