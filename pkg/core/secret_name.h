// Which payload member names denote a secret, for the event log's masking.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelvo::core {

// The name's words, lower-cased: split at every character that is not an
// ASCII letter or digit, between a lower-case letter or digit and an
// upper-case letter, before the last capital of a run of capitals that a
// lower-case letter follows, and between letters and digits.
// "userPassword" -> user password; "APIKey" -> api key; "x-auth_token2" ->
// x auth token 2.
std::vector<std::string> nameWords(std::string_view name);

// True when one of the name's words is a secret word (password, passwd,
// pass, pwd, secret, sk, token, passphrase, credential, signature,
// authorization, cookie, or a run-together compound ending in one of the
// longer ones, such as "userpassword"), or two neighbouring words form api
// key, access key, private key or session key. Case and separators do not
// matter; "passengerCount", "skuID" and "tokenizer" are no secrets.
bool isSecretName(std::string_view name);

}  // namespace qelvo::core
