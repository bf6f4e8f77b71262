// "@FILE" and "@-": the JSON text of --body or of a complex parameter flag
// read from a file or from standard input instead of the command line. A
// JSON text never starts with "@", so no inline value is taken for a file.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "pkg/json/value.h"

namespace qelvo::cmd {

// A flag's JSON text and where it came from.
struct ParamText {
  std::string text;
  std::string file;  // the name after "@" ("-" for standard input); empty inline
};

// value itself, or the whole content of the file it names (a regular file,
// a FIFO, a pipe, standard input), at most 16 MiB. A file that cannot be
// read, or holds more, fails with "读取 FILE 失败: <reason>".
Result<ParamText> readParamText(std::string_view value, std::istream& standardInput);

// Decodes the text as JSON. Text from a file must be UTF-8, and errors about
// it name the file ("FILE: <reason>"); inline text decodes as it always did.
Result<json::Value> decodeParamText(const ParamText& source);

// A flag's value decoded as JSON: read (errors as they are), then decoded,
// a decoding error handed to jsonError, which words it as the flag's own.
Result<json::Value> decodeFlagJSON(std::string_view value, std::istream& standardInput,
                                   const std::function<Error(const Error&)>& jsonError);

// "FILE: " for a value that names a file, to put in front of a message
// about its content; "" for an inline value.
std::string fileLabel(std::string_view value);

}  // namespace qelvo::cmd
