// Test helpers: a scratch HOME and environment variables restored on exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "pkg/testkit/temp_dir.h"

namespace qelvo::config::testing {

// Sets or unsets variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Puts back every variable touched in this scope; a name that was unset before is unset again.
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        setenv(name.c_str(), old->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const std::string& value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    unsetenv(name.c_str());
  }

 private:
  // Only the first value seen is kept, so Set("A","1") followed by Set("A","2") still restores A's
  // value from before the test.
  void Save(const std::string& name) {
    if (saved_.count(name) != 0) return;
    const char* old = std::getenv(name.c_str());
    // An unset variable is recorded as nullopt, so the destructor unsets it instead of setting it
    // to empty text.
    saved_[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh temporary directory as HOME with no QELVO_* variables set.
class ScratchHome {
 public:
  // scratch_ is declared before dir_, so it exists when dir_ is initialised from its path. env_ is
  // destroyed before scratch_, so HOME is restored before the directory goes.
  ScratchHome() : dir_(scratch_.path().string()) {
    env_.Set("HOME", dir_);
    // Clears these variables so values from the caller's environment cannot reach the code under
    // test.
    for (const char* name : {"QELVO_AK", "QELVO_SK", "QELVO_LOG", "QELVO_LOG_FILE",
                             "QELVO_LOG_FORMAT", "QELVO_OUTPUT", "QELVO_PROFILE", "QELVO_REGION",
                             "QELVO_RETRIES"}) {
      env_.Unset(name);
    }
  }
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const {
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  ScopedEnv& env() { return env_; }

 private:
  testkit::TempDir scratch_;
  ScopedEnv env_;
  std::string dir_;
};

}  // namespace qelvo::config::testing
