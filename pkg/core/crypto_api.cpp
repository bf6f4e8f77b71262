#include "pkg/core/crypto_api.h"

#include "pkg/core/dynamic_library.h"
#include "pkg/core/messages.h"

namespace qelvo::core {

Result<CryptoApi> ResolveCrypto(const char* path) {
  auto lib = DynamicLibrary::Open(path);
  if (!lib.ok()) return Error(messages::LoadCrypto(lib.error().message()));
  CryptoApi api{};
  for (Status st : {lib->Resolve("EVP_sha256", &api.evp_sha256),
                    lib->Resolve("EVP_Digest", &api.evp_digest), lib->Resolve("EVP_MD_CTX_new", &api.md_ctx_new),
                    lib->Resolve("EVP_MD_CTX_free", &api.md_ctx_free),
                    lib->Resolve("EVP_DigestInit_ex", &api.digest_init),
                    lib->Resolve("EVP_DigestUpdate", &api.digest_update),
                    lib->Resolve("EVP_DigestFinal_ex", &api.digest_final), lib->Resolve("HMAC", &api.hmac),
                    lib->Resolve("EVP_EncodeBlock", &api.encode_block),
                    lib->Resolve("RAND_bytes", &api.rand_bytes)}) {
    if (!st.ok()) return Error(messages::LoadCrypto(st.error().message()));
  }
  return api;
}

Result<const CryptoApi*> LoadCrypto() {
  static const Result<CryptoApi> loaded = ResolveCrypto("libcrypto.so.3");
  if (!loaded.ok()) return loaded.error();
  return &loaded.value();
}

}  // namespace qelvo::core
