// The few libcrypto functions the program needs (HMAC-SHA256, SHA-256 of a
// text or of a stream, Base64, random bytes), resolved at run time from libcrypto.so.3. The OpenSSL
// headers serve only for the functions' types.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "pkg/base/error.h"

namespace qelvo::core {

struct CryptoApi {
  decltype(&::EVP_sha256) evp_sha256;
  decltype(&::EVP_Digest) evp_digest;
  decltype(&::EVP_MD_CTX_new) md_ctx_new;
  decltype(&::EVP_MD_CTX_free) md_ctx_free;
  decltype(&::EVP_DigestInit_ex) digest_init;
  decltype(&::EVP_DigestUpdate) digest_update;
  decltype(&::EVP_DigestFinal_ex) digest_final;
  decltype(&::HMAC) hmac;
  decltype(&::EVP_EncodeBlock) encode_block;
  decltype(&::RAND_bytes) rand_bytes;
};

// Loads libcrypto on the first call; later calls return the same table, or
// the same error ("failed to load libcrypto: ...").
Result<const CryptoApi*> LoadCrypto();

// What LoadCrypto does once, from the library at path; open to the tests of
// a library that fails to load.
Result<CryptoApi> ResolveCrypto(const char* path);

}  // namespace qelvo::core
