// Values the emulator makes up for new items in the style of the catalogue's
// examples: ids shaped like the template's id, times in the template's
// layout.
#pragma once

#include <chrono>
#include <random>
#include <string>
#include <string_view>

namespace qelvo::sandbox {

// An id in the style of example: its prefix up to the last '-' kept, the
// rest replaced by as many random lower-case letters and digits
// ("vpc-48md2fd9ui" gives "vpc-" and ten of them).
std::string FreshId(std::string_view example, std::mt19937_64& random);

// when in local time, laid out like example when that reads as
// year, month, day, hour, minute and second in six runs of digits
// ("2024-05-18 09:30:00", "2024/05/18T09:30:00"), else as "2024-05-18 09:30:00".
std::string TimeLike(std::string_view example, std::chrono::system_clock::time_point when);

}  // namespace qelvo::sandbox
