// The layered settings store: override values beat the environment, which
// beats the settings file, which beats the defaults. Keys are top-level
// names looked up without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/json/value.h"

namespace qelvo::config {

// A settings file holds a few keys; anything larger is not one.
inline constexpr size_t kMaxSettingsFileBytes = size_t{16} << 20;

// Detail of the error ReadInConfig returns when the search found no file.
struct ConfigFileNotFound : ErrorDetail {};

class Store {
 public:
  // An explicit file, read by its extension's format; it replaces the search.
  void SetConfigFile(std::string path) { config_file_ = std::move(path); }
  // The search: each directory is tried for name + "." + each format name,
  // then for the bare name; the first regular file found is read in the
  // configured type.
  void AddConfigPath(std::string dir) { search_dirs_.push_back(std::move(dir)); }
  void SetConfigName(std::string name) { config_name_ = std::move(name); }
  void SetConfigType(std::string type) { config_type_ = std::move(type); }

  // With automatic lookup, key k is also looked up as PREFIX_K in the
  // environment; a variable set to the empty text counts as unset.
  void SetEnvPrefix(std::string prefix) { env_prefix_ = std::move(prefix); }
  void AutomaticEnv() { automatic_env_ = true; }

  void SetDefault(std::string_view key, json::Value value);
  // An override value: beats every other source.
  void Set(std::string_view key, json::Value value);

  // The search's result: the first regular file (or other non-directory)
  // among the candidates; an error carrying ConfigFileNotFound when none.
  Result<std::string> FindConfigFile() const;

  // Finds and reads the settings file. Errors: "Unsupported Config Type %q",
  // a platform error for a file that cannot be read, "read PATH: not a
  // regular file" or "read PATH: larger than 16 MiB" for a FIFO, device,
  // socket or huge file, "While parsing config: ..." for one that does not
  // parse, and one carrying ConfigFileNotFound when the search found nothing.
  Status ReadInConfig();
  // The file's top-level values as read, keys spelled as written; empty
  // before a successful read.
  const json::Object& FileValues() const { return file_values_; }
  // The path of the file read; empty before a successful read.
  const std::string& FileUsed() const { return file_used_; }
  // Whether the file read holds key (matched without regard to case).
  bool InFile(std::string_view key) const;

  // The value from the highest layer that has the key.
  std::optional<json::Value> Get(std::string_view key) const;
  // Texts as they are, booleans "true"/"false", numbers in decimal; absent,
  // null, lists and mappings give the empty text.
  std::string GetString(std::string_view key) const;
  // Booleans as they are, texts as strconv-style booleans ("1", "t", "true",
  // "TRUE", ...), integers as non-zero; anything else false.
  bool GetBool(std::string_view key) const;

  // Every key of the defaults, the file and the overrides (the environment
  // is not a settings source to be saved), each with its highest value.
  json::Object AllSettings() const;
  // AllSettings as YAML, replacing path atomically with a 0600 file.
  Status WriteYAML(const std::string& path) const;

 private:
  std::optional<json::Value> FromEnv(std::string_view key) const;

  std::string config_file_;
  std::vector<std::string> search_dirs_;
  std::string config_name_;
  std::string config_type_;
  std::string env_prefix_;
  bool automatic_env_ = false;

  // Keys lower-cased.
  json::Object defaults_;
  json::Object file_;
  json::Object overrides_;
  json::Object file_values_;
  std::string file_used_;
};

}  // namespace qelvo::config
