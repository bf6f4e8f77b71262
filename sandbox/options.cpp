/*
 * Turns the argument list into Options in one pass, then checks rules that span several flags.
 * Each flag with a value takes it either after "=" in the same argument or from the next one.
 * Emulator flags go through ParseEmulatorFlag. After the loop, --help skips all checks; otherwise
 * --state-dir is required, every --fault must name a --credential key, and --stateless rejects the
 * emulator flags. ShellWord quotes text for the export lines that main prints.
 */
#include "sandbox/options.h"

#include <charconv>

#include "sandbox/messages.h"

namespace qelvo::sandbox {
namespace {

// The whole text must parse and fall in range: "80x" and "" fail, while "-1" parses but fails the
// range check.
Result<int> ParsePort(std::string_view text) {
  int port = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
    return Error(msg::BadPort(text));
  }
  return port;
}

// A fault names a key pair given on the command line: a fault for a key the
// sandbox refuses would never show, and the demo pair is not known until the
// state directory is read.
Status CheckFaultKeys(const Options& options) {
  // A linear scan of the credentials for each fault.
  for (const auto& [access_key, _] : options.faults) {
    bool given = false;
    for (const auto& pair : options.credentials) given = given || pair.access_key == access_key;
    if (!given) return Error(msg::FaultForUnknownKey(access_key));
  }
  return Status::Ok();
}

bool IsEmulatorFlag(std::string_view flag) {
  return flag == "--settle" || flag == "--state-file" || flag == "--seed";
}

Status ParseEmulatorFlag(std::string_view flag, std::string_view value, Options& options) {
  const char* end = value.data() + value.size();
  if (flag == "--settle") {
    double seconds = -1;
    auto [stop, ec] = std::from_chars(value.data(), end, seconds);
    // Written as a negation so that "nan", which from_chars accepts, fails too.
    if (ec != std::errc() || stop != end || !(seconds >= 0 && seconds <= 86400)) {
      return Error(msg::BadSettle(value));
    }
    // Truncates to whole milliseconds: "1.5" gives 1500 ms, while "0.0004" gives 0.
    options.settle = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  } else if (flag == "--seed") {
    size_t count = 0;
    auto [stop, ec] = std::from_chars(value.data(), end, count);
    if (ec != std::errc() || stop != end || count > 10000) return Error(msg::BadSeed(value));
    options.seed = count;
  } else {
    // Only --state-file reaches here; an empty value leaves items in memory only.
    options.state_file = value;
  }
  return Status::Ok();
}

// Characters a POSIX shell word can hold unquoted.
bool ShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_./:=@%+,").find(c) != std::string_view::npos;
}

}  // namespace

Result<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Parsing continues after --help, so a bad argument later still fails.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--stateless" || arg == "--list-kinds") {
      (arg == "--stateless" ? options.stateless : options.list_kinds) = true;
      continue;
    }
    // The text up to the first '=': "--port=80" gives "--port", with value "80".
    std::string_view flag = arg.substr(0, arg.find('='));
    if (flag != "--port" && flag != "--state-dir" && flag != "--credential" && flag != "--fault" &&
        !IsEmulatorFlag(flag)) {
      // Any other name, including a bare value with no flag before it, is rejected.
      return Error(msg::BadArgument(arg));
    }
    std::string_view value;
    if (flag.size() < arg.size()) {
      value = arg.substr(flag.size() + 1);
    } else if (i + 1 < args.size()) {
      // Takes the next argument even if it starts with "--".
      value = args[++i];
    } else {
      return Error(msg::MissingValue(flag));
    }
    if (flag == "--port") {
      auto port = ParsePort(value);
      if (!port) return port.error();
      options.port = *port;
    } else if (flag == "--state-dir") {
      options.state_dir = value;
    } else if (IsEmulatorFlag(flag)) {
      if (Status s = ParseEmulatorFlag(flag, value, options); !s) return s.error();
    } else if (flag == "--fault") {
      auto fault = ParseKeyFault(value);
      if (!fault) return fault.error();
      // emplace returns false when the key already has a fault.
      if (!options.faults.emplace(fault->access_key, fault->value).second) {
        return Error(msg::DuplicateKeyFault(fault->access_key));
      }
    } else {
      auto pair = ParseKeyPair(value);
      if (!pair) return pair.error();
      options.credentials.push_back(std::move(*pair));
    }
  }
  // Help skips the rule checks below.
  if (options.help) return options;
  if (options.state_dir.empty()) return Error(std::string(msg::kMissingStateDir));
  if (Status s = CheckFaultKeys(options); !s) return s.error();
  // settle and seed count as set even when their value is 0.
  if (options.stateless && (options.settle || options.seed || !options.state_file.empty())) {
    return Error(std::string(msg::kStatelessWithState));
  }
  return options;
}

std::string ShellWord(std::string_view text) {
  // Empty text is never left bare, so it becomes ''.
  bool safe = !text.empty();
  for (char c : text) safe = safe && ShellSafe(c);
  if (safe) return std::string(text);
  std::string out = "'";
  // Each ' becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace qelvo::sandbox
