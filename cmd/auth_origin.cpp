#include "cmd/auth_origin.h"

#include "cmd/messages.h"
#include "pkg/base/strings.h"
#include "pkg/core/retry.h"

namespace qelvo::cmd {

std::string authOriginLine(const Error& err, const config::Settings& settings) {
  const core::RetryError* answer = err.As<core::RetryError>();
  if (answer == nullptr || (answer->Status != 401 && answer->Status != 403)) return "";
  return Fill(msg::kAccessKeyOrigin, {settings.Lookup("access_key").source});
}

}  // namespace qelvo::cmd
