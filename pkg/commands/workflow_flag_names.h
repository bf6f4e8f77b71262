// The names of the workflow flags that every action command carries (every
// page, waiting, the dry run). Shared by the command shell and the build,
// which reports catalogue parameters that already use one of them.
#pragma once

#include <array>
#include <string_view>

namespace qelvo::commands {

inline constexpr std::string_view kAllPagesFlag = "all-pages";
inline constexpr std::string_view kMaxItemsFlag = "max-items";
inline constexpr std::string_view kWaitFlag = "wait";
inline constexpr std::string_view kWaitUntilFlag = "wait-until";
inline constexpr std::string_view kWaitFailFlag = "wait-fail";
inline constexpr std::string_view kWaitTimeoutFlag = "wait-timeout";
inline constexpr std::string_view kWaitIntervalFlag = "wait-interval";
inline constexpr std::string_view kDryRunFlag = "dry-run";

// The one value --dry-run takes: the signature shown, not redacted.
inline constexpr std::string_view kDryRunShowSignature = "unsafe-show-signature";

inline constexpr std::array<std::string_view, 8> kWorkflowFlagNames = {
    kAllPagesFlag,  kMaxItemsFlag,     kWaitFlag,      kWaitUntilFlag, kWaitFailFlag,
    kWaitTimeoutFlag, kWaitIntervalFlag, kDryRunFlag,
};

}  // namespace qelvo::commands
