/*
 * Builds an Error that reads "op path: reason" from strerror with its first letter lower-cased,
 * and attaches err as an OSErrorNumber for callers.
 */
#include "pkg/fs/os_error.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace qelvo::fs {

Error OSError(std::string_view op, const std::string& path, int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return Error::WithDetail(std::string(op) + " " + path + ": " + text, std::make_shared<OSErrorNumber>(err));
}

}  // namespace qelvo::fs
