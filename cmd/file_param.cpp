/*
 * Gets the JSON text of a flag either inline or, when the value starts with "@", from the named
 * file or from standard input for "@-", then decodes it. Both sources stop at kMaxParamTextBytes.
 * readParamText picks the source. decodeParamText checks text from a file for UTF-8 first and puts
 * the file's name in front of decoding errors. decodeFlagJSON runs the two in order and passes
 * only decoding errors through the caller's jsonError, so read failures keep their own "读取 … 失败"
 * wording.
 */
#include "cmd/file_param.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <istream>
#include <optional>

#include "cmd/workflow_messages.h"
#include "pkg/base/strings.h"
#include "pkg/base/utf8.h"
#include "pkg/fs/file.h"
#include "pkg/fs/os_error.h"
#include "pkg/json/json.h"

namespace qelvo::cmd {
namespace {

constexpr std::string_view kStdinName = "-";

std::string DisplayName(std::string_view file) {
  return file == kStdinName ? std::string(msg::kStandardInput) : std::string(file);
}

Error ReadFailed(std::string_view file, std::string_view reason) {
  return Error(Fill(msg::kReadFileFailed, {DisplayName(file), reason}));
}

// Far beyond any request body, and small enough that @/dev/zero or an
// endless pipe fails at once instead of filling the memory.
constexpr size_t kMaxParamTextBytes = size_t{16} << 20;

// The cap in MiB for the message: (16 << 20) >> 20 gives "16".
std::string TooLargeReason() { return Fill(msg::kParamTextTooLarge, {std::to_string(kMaxParamTextBytes >> 20)}); }

// The platform's own words ("No such file or directory"), so that a
// directory or a device reports its own reason.
std::string ReasonOf(const Error& error) {
  // A file over the cap gets the same reason as an overlong standard input, so both report the
  // limit and not an OS text.
  if (error.As<fs::FileTooLarge>()) return TooLargeReason();
  if (auto* os = error.As<fs::OSErrorNumber>()) return std::strerror(os->err);
  return error.message();
}

Result<std::string> ReadFile(const std::string& path) {
  auto text = fs::ReadFileUpTo(path, kMaxParamTextBytes);
  if (!text.ok()) return ReadFailed(path, ReasonOf(text.error()));
  return text;
}

Result<std::string> ReadStandardInput(std::istream& in) {
  std::string text;
  char buffer[65536];
  // Reading goes on while the text is at most the cap, so a text of exactly 16 MiB ends at end of
  // input, and 16 MiB + 1 byte goes past the cap and stops the loop. Memory stays bounded: the
  // text can be at most one 64 KiB buffer past the cap.
  while (text.size() <= kMaxParamTextBytes && in) {
    in.read(buffer, sizeof buffer);
    // A short read at end of input sets failbit but gcount still holds the bytes it got, so they
    // are appended before the loop tests the stream again.
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  // Only bad() marks a real failure; eof and failbit are how a normal read ends.
  if (in.bad()) return ReadFailed(kStdinName, std::strerror(EIO));
  if (text.size() > kMaxParamTextBytes) return ReadFailed(kStdinName, TooLargeReason());
  return text;
}

// Offset of the first byte that does not begin a valid UTF-8 sequence.
std::optional<size_t> FirstInvalidUTF8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t rune = 0;
    size_t n = DecodeRune(text, i, &rune);
    // A zero length from DecodeRune marks the byte at i as the start of an invalid sequence.
    if (n == 0) return i;
    i += n;
  }
  return std::nullopt;
}

}  // namespace

Result<ParamText> readParamText(std::string_view value, std::istream& standardInput) {
  // Inline text keeps an empty file name, which decodeParamText and fileLabel take to mean "not
  // from a file".
  if (!value.starts_with("@")) return ParamText{std::string(value), ""};
  std::string file(value.substr(1));
  // "@-" reads the given stream; a bare "@" gives the name "" and goes to ReadFile, which fails as
  // a missing file.
  auto text = file == kStdinName ? ReadStandardInput(standardInput) : ReadFile(file);
  if (!text.ok()) return text.error();
  return ParamText{std::move(*text), file};
}

Result<json::Value> decodeParamText(const ParamText& source) {
  // Inline text skips the UTF-8 check and keeps the plain decoder error.
  if (source.file.empty()) return json::Decode(source.text);
  if (auto bad = FirstInvalidUTF8(source.text)) {
    // The position is 1-based: in {"a":"caf\xe9"} the byte \xe9 sits at offset 9, so the message
    // says byte 10.
    return Error(Fill(msg::kNotUTF8, {DisplayName(source.file), std::to_string(*bad + 1)}));
  }
  auto value = json::Decode(source.text);
  // The cause stays wrapped; only the message gains the file label in front.
  if (!value.ok()) return Error::Wrap(fileLabel("@" + source.file) + value.error().message(), value.error());
  return value;
}

Result<json::Value> decodeFlagJSON(std::string_view value, std::istream& standardInput,
                                   const std::function<Error(const Error&)>& jsonError) {
  auto source = readParamText(value, standardInput);
  if (!source.ok()) return source.error();
  auto decoded = decodeParamText(*source);
  if (!decoded.ok()) return jsonError(decoded.error());
  return decoded;
}

std::string fileLabel(std::string_view value) {
  if (!value.starts_with("@")) return "";
  // "@-" is labelled with the standard-input name, not "-".
  return Fill(msg::kInFile, {DisplayName(value.substr(1))});
}

}  // namespace qelvo::cmd
