#include "cmd/file_param.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>

#include "cmd/workflow_messages.h"
#include "pkg/base/strings.h"
#include "pkg/base/utf8.h"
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

// POSIX reads, so that a directory or a device reports its own reason.
Result<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadFailed(path, std::strerror(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int cause = errno;
      ::close(fd);
      return ReadFailed(path, std::strerror(cause));
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Offset of the first byte that does not begin a valid UTF-8 sequence.
std::optional<size_t> FirstInvalidUTF8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t rune = 0;
    size_t n = DecodeRune(text, i, &rune);
    if (n == 0) return i;
    i += n;
  }
  return std::nullopt;
}

}  // namespace

Result<ParamText> readParamText(std::string_view value, std::istream& standardInput) {
  if (!value.starts_with("@")) return ParamText{std::string(value), ""};
  std::string file(value.substr(1));
  if (file == kStdinName) {
    std::string text{std::istreambuf_iterator<char>(standardInput), std::istreambuf_iterator<char>()};
    if (standardInput.bad()) return ReadFailed(file, std::strerror(EIO));
    return ParamText{std::move(text), file};
  }
  auto text = ReadWholeFile(file);
  if (!text.ok()) return text.error();
  return ParamText{std::move(*text), file};
}

Result<json::Value> decodeParamText(const ParamText& source) {
  if (source.file.empty()) return json::Decode(source.text);
  if (auto bad = FirstInvalidUTF8(source.text)) {
    return Error(Fill(msg::kNotUTF8, {DisplayName(source.file), std::to_string(*bad + 1)}));
  }
  auto value = json::Decode(source.text);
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
  return Fill(msg::kInFile, {DisplayName(value.substr(1))});
}

}  // namespace qelvo::cmd
