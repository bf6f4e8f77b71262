// After a refused signature the first question is which key was used: the
// line that names where the access key came from.
#pragma once

#include <string>

#include "pkg/base/error.h"
#include "pkg/config/config.h"

namespace qelvo::cmd {

// "[INFO] access_key 来自 <source>\n" when err is an answer 401 or 403 from
// the gateway; "" otherwise.
std::string authOriginLine(const Error& err, const config::Settings& settings = config::Process());

}  // namespace qelvo::cmd
