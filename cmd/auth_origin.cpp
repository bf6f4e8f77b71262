#include "cmd/auth_origin.h"

#include "cmd/messages.h"
#include "pkg/base/strings.h"
#include "pkg/core/retry.h"
#include "pkg/core/retry_loop.h"

namespace qelvo::cmd {
namespace {

// The gateway's answer behind err, also when a final mark wraps it.
const core::RetryError* AnswerOf(const Error& err) {
  if (const core::RetryError* answer = err.As<core::RetryError>()) return answer;
  const core::FinalError* final = err.As<core::FinalError>();
  return final != nullptr ? AnswerOf(final->marked) : nullptr;
}

}  // namespace

std::string authOriginLine(const Error& err, const config::Settings& settings) {
  const core::RetryError* answer = AnswerOf(err);
  if (answer == nullptr || (answer->Status != 401 && answer->Status != 403)) return "";
  return Fill(msg::kAccessKeyOrigin, {settings.Lookup("access_key").source});
}

}  // namespace qelvo::cmd
