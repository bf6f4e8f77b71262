// Exit codes other than 1 for a failed command: a detail an error carries
// to Execute, which ends the process with that code instead of 1.
#pragma once

#include <memory>

#include "pkg/base/error.h"

namespace qelvo {

inline constexpr int kExitWaitFailed = 3;     // --wait-fail was met
inline constexpr int kExitWaitTimedOut = 4;   // --wait-timeout passed

struct ExitStatus : ErrorDetail {
  explicit ExitStatus(int code) : code(code) {}
  int code;
};

inline Error WithExitStatus(std::string message, int code) {
  return Error::WithDetail(std::move(message), std::make_shared<ExitStatus>(code));
}

// The code a failed command ends with: its error's ExitStatus, else 1.
inline int ExitCodeOf(const Error& err) {
  const ExitStatus* status = err.As<ExitStatus>();
  return status != nullptr ? status->code : 1;
}

}  // namespace qelvo
