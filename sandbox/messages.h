// Every text of qelvo-sandbox's command line that a user sees: usage,
// flag errors and the lines printed at start and stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/base/strings.h"

namespace qelvo::sandbox::msg {

// Turns a string_view into a string so the + concatenations below compile, since std::string_view
// has no operator+.
inline std::string S(std::string_view s) { return std::string(s); }

// --- Kinds (--list-kinds) ------------------------------------------------------
inline std::string KindLine(std::string_view product, std::string_view kind, std::string_view id_field) {
  // The same "<product> <Kind> <idField>" shape the usage text promises for --list-kinds.
  return S(product) + " " + S(kind) + " " + S(id_field);
}

// --- Start-up -----------------------------------------------------------------
inline constexpr std::string_view kUsage =
    "usage: qelvo-sandbox --state-dir DIR [--port N] [--credential AK:SK ...] [--fault AK=VALUE ...]\n"
    "                     [--settle SECONDS] [--state-file FILE] [--seed N] [--list-kinds | --stateless]\n"
    "                     [--answer-file PRODUCT/ACTION=FILE ...]\n"
    "\n"
    "A local stand-in for the Qelvo API gateway, serving HTTPS on 127.0.0.1.\n"
    "  --state-dir DIR        keeps the CA, the server certificate and the demo key pair\n"
    "  --port N               port to listen on; 0 (the default) picks a free one\n"
    "  --credential AK:SK     accept this key pair (repeatable); without it a demo pair\n"
    "                         is created in DIR and printed\n"
    "  --fault AK=VALUE       answer every authentic request signed with access key AK\n"
    "                         with a fault (repeatable; AK must come with --credential):\n"
    "                         a status from 400 to 599, delay=MS, drop, nonjson or empty\n"
    "  --answer-file PRODUCT/ACTION=FILE\n"
    "                         answer the action with the bytes of FILE (repeatable)\n"
    "\n"
    "Resources of the catalogue's kinds are created, listed, changed and deleted:\n"
    "  --settle SECONDS       delay of the creating and deleting states (default 2; 0: at once)\n"
    "  --state-file FILE      keep the items in FILE (JSON), read at start\n"
    "  --seed N               start with N items of every kind (when there are none)\n"
    "  --list-kinds           print the kinds, one \"<product> <Kind> <idField>\" a line, and exit\n"
    "  --stateless            answer every action with its response example instead\n";
// Quote comes from pkg/base/strings.h and wraps each user-given value shown in these messages.
inline std::string BadArgument(std::string_view arg) { return "bad argument " + Quote(arg); }
inline std::string MissingValue(std::string_view flag) { return "flag " + S(flag) + " needs a value"; }
inline constexpr std::string_view kMissingStateDir = "--state-dir is required";
inline std::string BadPort(std::string_view value) {
  // The range ParsePort checks.
  return "bad port " + Quote(value) + ": want 0 to 65535";
}
inline std::string BadSettle(std::string_view value) {
  // The range ParseEmulatorFlag checks for --settle.
  return "bad --settle " + Quote(value) + ": want seconds from 0 to 86400";
}
inline std::string BadSeed(std::string_view value) {
  // The upper bound ParseEmulatorFlag checks for --seed.
  return "bad --seed " + Quote(value) + ": want a count from 0 to 10000";
}
// Checked only after every argument is read, so flag order does not matter.
inline constexpr std::string_view kStatelessWithState =
    "--stateless keeps no items: it cannot be combined with --settle, --state-file or --seed";
inline std::string FaultForUnknownKey(std::string_view access_key) {
  // Raised only for keys missing from --credential; the demo pair cannot be named.
  return "--fault names access key " + Quote(access_key) + ", which no --credential gives";
}
inline std::string DuplicateKeyFault(std::string_view access_key) {
  // Raised when a second --fault names an access key already used.
  return "more than one --fault for access key " + Quote(access_key);
}
// Every failure line starts with this prefix, including those from flag errors.
inline std::string Failed(std::string_view cause) { return "qelvo-sandbox: " + S(cause); }
// Takes the port actually bound, which differs from --port when 0 was asked for.
inline std::string ExportDomain(int port) {
  return "export QELVO_API_DOMAIN=localhost:" + std::to_string(port);
}
// The caller passes a path already quoted by ShellWord.
inline std::string ExportCaBundle(std::string_view path) {
  return "export QELVO_CA_BUNDLE=" + S(path);
}
inline std::string ExportAk(std::string_view ak) { return "export QELVO_AK=" + S(ak); }
inline std::string ExportSk(std::string_view sk) { return "export QELVO_SK=" + S(sk); }
// Printed last of the startup lines, after the export lines.
inline std::string Listening(int port) {
  return "qelvo-sandbox: listening on https://127.0.0.1:" + std::to_string(port);
}
// Written to stderr once Run ends without error.
inline constexpr std::string_view kStopped = "qelvo-sandbox: stopped";

}  // namespace qelvo::sandbox::msg
