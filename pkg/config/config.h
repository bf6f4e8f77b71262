// The resolved settings: credentials and preferences from the global flags,
// one settings file and the environment.
//
// Per key, a global flag beats the settings file, which beats the
// environment ("QELVO_AK", "QELVO_SK", "QELVO_LOG", "QELVO_LOG_FILE",
// "QELVO_LOG_FORMAT", "QELVO_RETRIES"); for "output" and "region" the
// environment ("QELVO_OUTPUT", "QELVO_REGION") beats the file.
//
// Profiles: the file may hold "profiles:", a mapping from a name to the
// same keys as its top level. The profile in effect (--profile, else
// QELVO_PROFILE, else "default", which is the top level itself) takes the
// file's place for the keys it has; the others fall back to the top level.
//
// How the root command uses this (once per process, before any command's
// run function, help excepted):
//   1. Init(value of --config)          -> on error "配置初始化失败: " + message
//   2. ApplyFlags(the global flag values that were given)
//   3. the recorder start-up (cmd::PreRun in cmd/configure/telemetry_init.h does all
//      three and prints the recorder's warning).
// Afterwards Get() may be called any number of times.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
  std::string Region;        // fills an action's regionID when not given
  std::string Retries;       // as written; read by the sender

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
  std::string profile;
  std::string region;
};

// The keys a settings file (top level or profile) may set, in listing order.
inline constexpr std::string_view kSettingKeys[] = {
    "access_key", "secret_key", "output", "log", "log_file", "log_format", "region", "retries"};
bool IsSettingKey(std::string_view key);

inline constexpr char kDefaultProfile[] = "default";

// A resolved setting and where it came from: "flag --access-key",
// "env QELVO_AK", "file ~/.qelvo-cli.yaml", "file ~/.qelvo-cli.yaml profile
// work", "default" or "unset".
struct SettingValue {
  std::string value;
  std::string source;
};

// The settings store together with what the resolution needs beside it.
// The process has one (Process()); tests make their own.
class Settings {
 public:
  // Prepares the store and reads the settings file: the one at configPath
  // when given, else the first ".qelvo-cli.<format>" (or bare ".qelvo-cli")
  // in the home directory, read as YAML. A missing default file is no error,
  // nor, with missingFileOk, a missing explicit one (a file about to be
  // made).
  Status Init(std::string_view configPath, bool missingFileOk = false);
  // Writes the given flags into the store as overrides and remembers them.
  void ApplyFlags(const FlagValues& flags);
  // A new record, every field resolved afresh.
  Config Get() const;

  // One key of kSettingKeys with its source. Get() reads the same values.
  SettingValue Lookup(std::string_view key) const;

  // The profile in effect and where its name came from ("flag --profile",
  // "env QELVO_PROFILE", "default").
  const std::string& ProfileName() const { return profile_; }
  const std::string& ProfileSource() const { return profileSource_; }
  // "default" and the file's profiles, in name order.
  std::vector<std::string> ProfileNames() const;
  // An error naming the known profiles when the one in effect is unknown.
  Status CheckProfile() const;

  Store& store() { return store_; }
  // The path Init was given; empty when the default search was used.
  const std::string& ExplicitFile() const { return explicitFile_; }
  // The settings file that was read; empty when none was.
  const std::string& FileRead() const { return fileRead_; }

 private:
  // The profile's value of key, else the top level's; source says which.
  std::string fileValue(std::string_view key, std::string* source) const;
  const json::Object* profileValues() const;
  std::string ProfileSuffix() const;
  void applyFlag(const char* key, json::Value value);

  Store store_;
  std::string explicitFile_;
  // The file's top-level values, keys as written; absent when no file was
  // read.
  std::optional<json::Object> configFileValues_;
  std::set<std::string, std::less<>> flagKeys_;
  std::string profile_ = kDefaultProfile;
  std::string profileSource_ = "default";
  std::string fileRead_;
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
// path with a leading home directory written as "~".
std::string DisplayPath(std::string_view path);

}  // namespace qelvo::config
