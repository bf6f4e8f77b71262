// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>

namespace qelvo::testkit {

// Made under $TMPDIR (else /tmp) with mode 0700; a failure to make it throws,
// so that a test never writes into a directory it does not own.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qelvo::testkit
