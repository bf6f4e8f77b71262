#include "pkg/core/crypto_api.h"

#include "pkg/core/dynamic_library.h"
#include "pkg/core/messages.h"

namespace qelvo::core {

Result<CryptoApi> ResolveCrypto(const char* path) {
  auto lib = DynamicLibrary::Open(path);
  if (!lib.ok()) return Error(messages::LoadCrypto(lib.error().message()));
  CryptoApi api{};
  for (Status st : {lib->Resolve("EVP_sha256", &api.evp_sha256),
                    lib->Resolve("EVP_Digest", &api.evp_digest), lib->Resolve("HMAC", &api.hmac),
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
