// Every text of the emulator that a user sees: refusals of requests on
// items and errors of the state file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/base/strings.h"

namespace qelvo::sandbox::msg {

// Turns a view into an owned string so the concatenation chains below build std::string values.
inline std::string S(std::string_view s) { return std::string(s); }

// --- Stateful emulation ----------------------------------------------------------
inline std::string ItemNotFound(std::string_view kind, std::string_view id_field, std::string_view id) {
  // Only the id goes through Quote; the kind name and id field are inserted unchanged.
  return "no " + S(kind) + " with " + S(id_field) + " " + Quote(id);
}
inline std::string TokenReused(std::string_view action, std::string_view token) {
  return "clientToken " + Quote(token) + " was already used for " + S(action) +
         " with other parameters: send a new token for a new resource";
}
inline constexpr std::string_view kBodyNotObject = "request body is not a JSON object";
// path and cause are joined as given, so cause should be a complete message of its own.
inline std::string BadStateFile(std::string_view path, std::string_view cause) {
  return "cannot load state file " + S(path) + ": " + S(cause);
}
// The depth is printed in decimal: 64 gives "nests deeper than 64 arrays and objects".
inline std::string StateTooDeep(size_t max_depth) {
  return "nests deeper than " + std::to_string(max_depth) + " arrays and objects";
}
inline std::string StateItemWithoutId(std::string_view kind, std::string_view id_field) {
  return "an item of " + Quote(kind) + " has no text " + S(id_field);
}
inline std::string BadUntil(std::string_view value) {
  // value is inserted unchanged, so the caller passes it already serialized as JSON text.
  return "\"until\" is " + S(value) + ": want whole milliseconds since 1970";
}
inline constexpr std::string_view kStateFileShape =
    "not a state file of qelvo-sandbox: want {\"items\":{\"<product> <Kind>\":[{\"item\":{...},\"phase\":...}]}}";
// --- State file -------------------------------------------------------------
inline std::string CannotWrite(std::string_view path, std::string_view cause) {
  return "cannot write " + S(path) + ": " + S(cause);
}

}  // namespace qelvo::sandbox::msg
