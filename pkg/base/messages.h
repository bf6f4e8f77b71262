// Every text of the base helpers a user can see.
#pragma once

namespace qelvo::msg {

// Durations, in the wording of Go's time package.
inline constexpr char kInvalidDuration[] = "time: invalid duration %s";
inline constexpr char kUnknownDurationUnit[] = "time: unknown unit %s in duration %s";
inline constexpr char kMissingDurationUnit[] = "time: missing unit in duration %s";

}  // namespace qelvo::msg
