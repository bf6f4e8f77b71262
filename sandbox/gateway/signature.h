// The gateway's side of the HMAC-SHA256 request signature: the string to
// sign, the chain of keys, and the text of the Gwx-Authorization header.
#pragma once

#include <string>
#include <string_view>

#include "pkg/base/error.h"

namespace qelvo::sandbox {

// Five lines: "qelvo-gwx-request-id:<id>", "gwx-date:<date>", "", the
// canonical query, the lower-case hex SHA-256 of the body; no final newline.
std::string StringToSign(std::string_view request_id, std::string_view date,
                         std::string_view canonical_query, std::string_view body);

// Base64 of HMAC(k3, string_to_sign), where k1 = HMAC(sk, date),
// k2 = HMAC(k1, ak), k3 = HMAC(k2, the date's first 8 characters); each key
// is the raw 32-byte digest.
std::string Sign(std::string_view access_key, std::string_view secret_key, std::string_view date,
                 std::string_view string_to_sign);

struct Authorization {
  std::string access_key;
  std::string signature;  // Base64 as sent
};

// Reads "<ak> Headers=qelvo-gwx-request-id;gwx-date Signature=<base64>"; any
// other shape is a 401 Rejection.
Result<Authorization> ParseAuthorization(std::string_view header);

// Compares in time independent of where the texts differ.
bool SignaturesEqual(std::string_view a, std::string_view b);

}  // namespace qelvo::sandbox
