// Durations as users write them on the command line, in the notation of
// Go's time package: "90s", "10m", "1h30m", "1.5s", "250ms".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "pkg/base/error.h"

namespace qelvo {

using Nanoseconds = std::chrono::nanoseconds;

// A sequence of decimal numbers, each with an optional fraction and a unit
// (ns, us, µs, ms, s, m, h), with an optional sign in front; "0" alone is
// zero. Whole nanoseconds are counted exactly; a total beyond the range of
// Nanoseconds (about 292 years), however many digits it is written with, is
// an invalid duration, never an abort. Fails with Go's own wording: `time:
// invalid duration "x"`, `time: missing unit in duration "1"`, `time:
// unknown unit "d" in duration "1d"`.
Result<Nanoseconds> ParseDuration(std::string_view text);

// Whole seconds in the same notation: "0s", "45s", "2m5s", "1h0m3s".
std::string FormatSeconds(Nanoseconds d);

}  // namespace qelvo
