// Secret-named members masked in a text that quotes JSON, such as the error
// of a failed answer, which carries the answer's body in its message.
#pragma once

#include <string>
#include <string_view>

namespace qelvo::core {

// text with the value of every member whose name denotes a secret
// (isSecretName), in every JSON object it holds, replaced by "******" as
// maskSecrets does for a decoded payload; every other byte stays. Members
// read before an object turns out to be cut or malformed are masked too.
std::string maskSecretsInText(std::string_view text);

}  // namespace qelvo::core
