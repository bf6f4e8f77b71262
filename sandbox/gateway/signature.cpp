/*
 * Implements the request signature. StringToSign joins the request id, the date, the canonical
 * query and the hex SHA-256 of the body. Sign derives a key by chaining HMAC-SHA256 over the
 * secret, the date, the access key and the date's first eight characters, then signs that text and
 * base64-encodes the 32-byte result. ParseAuthorization splits a header into access key and
 * signature, and SignaturesEqual compares two signatures without the time depending on where they
 * differ.
 */
#include "sandbox/gateway/signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <array>

#include "sandbox/gateway/messages.h"
#include "sandbox/gateway/reply.h"

namespace qelvo::sandbox {
namespace {

// After the access key, the header must continue with exactly this text, so the signed header list
// is fixed.
constexpr std::string_view kSignedHeaders = " Headers=qelvo-gwx-request-id;gwx-date Signature=";

using Digest = std::array<unsigned char, 32>;

// The raw digest bytes are viewed as text so that one HMAC's output can key the next.
std::string_view AsText(const Digest& d) {
  return {reinterpret_cast<const char*>(d.data()), d.size()};
}

Digest Hmac(std::string_view key, std::string_view data) {
  Digest out{};
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &len);
  return out;
}

std::string HexSha256(std::string_view data) {
  Digest d{};
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d.data());
  // Each byte becomes two lowercase digits, high nibble first: 0xa5 gives "a5", so 32 bytes give
  // 64 characters.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : d) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string Base64(const Digest& d) {
  // Four characters per three bytes, rounded up: 32 bytes give 4 * 11 = 44.
  std::string out(4 * ((d.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), d.data(),
                          static_cast<int>(d.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

// For example, id "r", date "d" and query "q" give "qelvo-gwx-request-id:r\ngwx-date:d\n\nq\n",
// followed by the body's hex hash.
std::string StringToSign(std::string_view request_id, std::string_view date,
                         std::string_view canonical_query, std::string_view body) {
  std::string s = "qelvo-gwx-request-id:";
  s.append(request_id).append("\ngwx-date:").append(date).append("\n\n");
  s.append(canonical_query).append("\n").append(HexSha256(body));
  return s;
}

std::string Sign(std::string_view access_key, std::string_view secret_key, std::string_view date,
                 std::string_view string_to_sign) {
  Digest k1 = Hmac(secret_key, date);
  Digest k2 = Hmac(AsText(k1), access_key);
  Digest k3 = Hmac(AsText(k2), date.substr(0, 8));
  return Base64(Hmac(AsText(k3), string_to_sign));
}

Result<Authorization> ParseAuthorization(std::string_view header) {
  // The access key is everything before the first space, and it must not be empty.
  size_t space = header.find(' ');
  if (space == 0 || space == std::string_view::npos ||
      header.compare(space, kSignedHeaders.size(), kSignedHeaders) != 0) {
    return Reject(401, "MalformedAuthorization", std::string(msg::kMalformedAuthorization));
  }
  std::string_view signature = header.substr(space + kSignedHeaders.size());
  // An empty signature or one containing a further space is refused, so the signature is the
  // header's last field.
  if (signature.empty() || signature.find(' ') != std::string_view::npos) {
    return Reject(401, "MalformedAuthorization", std::string(msg::kMalformedAuthorization));
  }
  return Authorization{std::string(header.substr(0, space)), std::string(signature)};
}

bool SignaturesEqual(std::string_view a, std::string_view b) {
  // Unequal lengths return false at once; only equal-length content is compared in constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace qelvo::sandbox
