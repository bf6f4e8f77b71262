// The resolved settings: credentials and preferences from the global flags,
// one settings file and the environment.
//
// Per key, a global flag beats the settings file, which beats the
// environment ("QELVO_AK", "QELVO_SK", "QELVO_LOG", "QELVO_LOG_FILE",
// "QELVO_LOG_FORMAT"); "output" alone is answered by the store's layering,
// where "QELVO_OUTPUT" beats the file.
//
// How the root command uses this (once per process, before any command's
// run function, help excepted):
//   1. Init(value of --config)          -> on error "配置初始化失败: " + message
//   2. ApplyFlags(the global flag values that were given)
//   3. the recorder start-up (cmd::PreRun in cmd/telemetry_init.h does all
//      three and prints the recorder's warning).
// Afterwards Get() may be called any number of times.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "pkg/config/store.h"
#include "pkg/json/value.h"

namespace qelvo::config {

struct Config {
  std::string AccessKey;
  std::string SecretKey;
  std::string Output;
  bool Log = false;
  bool Telemetry = false;  // always Log: command events are written
  std::string LogLevel;    // "info" when Log, else "off"
  std::string LogFile;
  std::string LogFormat;
  bool LogRequest = false;   // always Log
  bool LogResponse = false;  // always Log
  // More attempts a failed call may make (key "retries", else
  // QELVO_RETRIES), as written; empty: none.
  std::string Retries;

  // The first missing half of the access key pair, as an error.
  Status Validate() const;
};

// The global flags that feed the settings, as the command framework parsed
// them. A text flag counts as given when its value is not empty; "log"
// counts as given when the framework says it was set on the command line
// (flagChanged), also when set to false.
struct FlagValues {
  std::string config;
  std::string output;
  std::string access_key;
  std::string secret_key;
  bool log = false;
  bool log_changed = false;
  std::string log_file;
  std::string log_format;
};

// The settings store together with what the resolution needs beside it.
// The process has one (Process()); tests make their own.
class Settings {
 public:
  // Prepares the store and reads the settings file: the one at configPath
  // when given, else the first ".qelvo-cli.<format>" (or bare ".qelvo-cli")
  // in the home directory, read as YAML. A missing default file is no error.
  Status Init(std::string_view configPath);
  // Writes the given flags into the store as overrides and remembers them.
  void ApplyFlags(const FlagValues& flags);
  // A new record, every field resolved afresh.
  Config Get() const;

  Store& store() { return store_; }
  // The path Init was given; empty when the default search was used.
  const std::string& ExplicitFile() const { return explicitFile_; }

 private:
  std::string resolveValue(std::string_view key, const char* env) const;
  bool resolveBoolValue(std::string_view key, const char* env) const;
  std::string getConfigFileValue(std::string_view key) const;
  void applyFlag(const char* key, json::Value value);

  Store store_;
  std::string explicitFile_;
  // The file's top-level values, keys as written; absent when no file was
  // read.
  std::optional<json::Object> configFileValues_;
  std::set<std::string, std::less<>> flagKeys_;
};

// The process-wide settings, and shorthands for it.
Settings& Process();
Status Init(std::string_view configPath);
void ApplyFlags(const FlagValues& flags);
Config Get();

// The home directory joined with ".qelvo-cli.yaml".
Result<std::string> ConfigPath();
// The file the default search reads, which need not be ConfigPath(): a
// ".qelvo-cli.json" or ".qelvo-cli.toml" is found first. An error when the
// home directory is unknown or holds none.
Result<std::string> DefaultSettingsFile();
// The user's home directory ($HOME).
Result<std::string> configDir();

}  // namespace qelvo::config
