// Why the emulator refuses a request (an unknown id, a reused token): the
// HTTP status and a stable code, riding on a qelvo::Error whose text is the
// message shown to the caller.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "pkg/base/error.h"

namespace qelvo::sandbox {

struct Refusal : ErrorDetail {
  Refusal(int status, std::string code) : status(status), code(std::move(code)) {}
  int status;
  std::string code;
};

inline Error Refuse(int status, std::string code, std::string message) {
  return Error::WithDetail(std::move(message), std::make_shared<Refusal>(status, std::move(code)));
}

}  // namespace qelvo::sandbox
