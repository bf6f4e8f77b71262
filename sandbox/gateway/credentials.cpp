/*
 * Parses "AK:SK" pairs and keeps one demo pair per state directory: an existing file is read and
 * parsed, otherwise both keys are drawn from RAND_bytes through RandomHex and written with secret
 * permissions.
 */
#include "sandbox/gateway/credentials.h"

#include <openssl/rand.h>

#include <vector>

#include "sandbox/common/files.h"
#include "sandbox/gateway/messages.h"

namespace qelvo::sandbox {
namespace {

constexpr std::string_view kDemoFile = "demo-credential";

Result<std::string> RandomHex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    return Error(msg::OpenSslFailed("RAND_bytes", "no randomness"));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // High nibble first: 0xa7 gives 'a' (10) then '7', so 16 bytes make 32 characters.
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace

Result<KeyPair> ParseKeyPair(std::string_view text) {
  size_t colon = text.find(':');
  // Rejects ":SK", "AK:" and text without a colon; "a:b:c" gives "a" and "b:c".
  if (colon == 0 || colon == std::string_view::npos || colon + 1 == text.size()) {
    return Error(msg::MalformedCredential(text));
  }
  return KeyPair{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

Result<KeyPair> LoadOrCreateDemoKeyPair(const std::filesystem::path& dir) {
  std::filesystem::path path = dir / kDemoFile;
  if (std::filesystem::exists(path)) {
    auto text = ReadWholeFile(path);
    if (!text) return text.error();
    std::string_view line = *text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // An existing file that does not parse is an error and is not regenerated.
    return ParseKeyPair(line);
  }
  auto ak = RandomHex(16);
  auto sk = RandomHex(32);
  if (!ak || !sk) return ak ? sk.error() : ak.error();
  KeyPair pair{"sandbox" + *ak, *sk};
  if (Status s = WriteFileWithMode(path, pair.access_key + ":" + pair.secret_key + "\n", kSecretMode); !s) {
    return s.error();
  }
  return pair;
}

}  // namespace qelvo::sandbox
