/*
 * Makes the test directory with mkdtemp, which replaces the six X's and creates it with mode 0700,
 * and removes it recursively on destruction without throwing.
 */
#include "pkg/testkit/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace qelvo::testkit {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qelvo-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qelvo::testkit
