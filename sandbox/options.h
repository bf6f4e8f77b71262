// The command line of qelvo-sandbox and the shell lines it prints.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "sandbox/gateway/answer_file.h"
#include "sandbox/gateway/credentials.h"
#include "sandbox/gateway/fault.h"

namespace qelvo::sandbox {

struct Options {
  int port = 0;  // 0: any free port
  std::string state_dir;
  std::vector<KeyPair> credentials;  // empty: use the demo pair
  KeyFaults faults;                  // each key is one of credentials
  std::vector<AnswerFile> answer_files;
  bool help = false;

  // The stateful emulator; stateless answers every action with its example.
  bool stateless = false;
  bool list_kinds = false;
  std::optional<std::chrono::milliseconds> settle;  // unset: 2 s
  std::string state_file;                           // empty: in memory only
  std::optional<size_t> seed;
};

// Flags: --port N, --state-dir DIR, --credential AK:SK (repeatable),
// --fault AK=VALUE (repeatable, one per key, AK given by --credential),
// --answer-file PRODUCT/ACTION=FILE (repeatable),
// --help, and for the emulator --stateless, --list-kinds, --settle SECONDS
// (0 to 86400, decimals allowed), --state-file FILE, --seed N (0 to 10000);
// "--flag=value" works too.
Result<Options> ParseOptions(const std::vector<std::string_view>& args);

// text as one word for a POSIX shell: unchanged when it holds only safe
// characters, else in single quotes.
std::string ShellWord(std::string_view text);

}  // namespace qelvo::sandbox
