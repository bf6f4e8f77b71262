// Every text of the sandbox's state directory files that a user sees:
// start-up errors about the directory, its files and locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/base/strings.h"

namespace qelvo::sandbox::msg {

// A literal plus a string_view does not compile, so each message converts its views to std::string
// before joining them with +.
inline std::string S(std::string_view s) { return std::string(s); }

// --- Start-up -----------------------------------------------------------------
inline std::string CannotCreateDir(std::string_view dir, std::string_view cause) {
  return "cannot create state directory " + S(dir) + ": " + S(cause);
}
inline std::string CannotRestrictDir(std::string_view dir, std::string_view cause) {
  return "cannot make state directory " + S(dir) + " private (0700): " + S(cause);
}
inline std::string CannotWrite(std::string_view path, std::string_view cause) {
  return "cannot write " + S(path) + ": " + S(cause);
}
inline std::string CannotLock(std::string_view path, std::string_view cause) {
  return "cannot lock " + S(path) + ": " + S(cause);
}
// A pid of zero or less leaves out the parenthesis: Locked(0) gives "in use by another
// qelvo-sandbox: give each sandbox its own --state-file", while Locked(42) inserts " (pid 42)"
// before the colon.
inline std::string Locked(long pid) {
  return "in use by another qelvo-sandbox" + (pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string()) +
         ": give each sandbox its own --state-file";
}
inline std::string CannotRead(std::string_view path, std::string_view cause) {
  return "cannot read " + S(path) + ": " + S(cause);
}

}  // namespace qelvo::sandbox::msg
