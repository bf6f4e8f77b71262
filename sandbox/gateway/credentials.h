// Key pairs the sandbox accepts: given on the command line, or one demo pair
// made at random on first run and kept in the state directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "pkg/base/error.h"

namespace qelvo::sandbox {

struct KeyPair {
  std::string access_key;
  std::string secret_key;
};

// "AK:SK", split at the first colon; both parts must be non-empty.
Result<KeyPair> ParseKeyPair(std::string_view text);

// The pair in dir/demo-credential ("AK:SK"), made (random, 0600) when the file
// is missing.
Result<KeyPair> LoadOrCreateDemoKeyPair(const std::filesystem::path& dir);

}  // namespace qelvo::sandbox
