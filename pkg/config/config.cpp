#include "pkg/config/config.h"

#include <cstdlib>
#include <filesystem>

#include "pkg/config/messages.h"
#include "pkg/json/json.h"

namespace qelvo::config {
namespace {

constexpr char kBaseName[] = ".qelvo-cli";
constexpr char kFileName[] = ".qelvo-cli.yaml";

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

bool IsTrueText(std::string_view s) { return s == "true" || s == "1"; }

}  // namespace

Status Config::Validate() const {
  if (AccessKey.empty()) return Error(msg::kAccessKeyMissing);
  if (SecretKey.empty()) return Error(msg::kSecretKeyMissing);
  return Status::Ok();
}

Status Settings::Init(std::string_view configPath) {
  explicitFile_ = configPath;
  if (!configPath.empty()) {
    store_.SetConfigFile(std::string(configPath));
  } else {
    auto home = configDir();
    if (!home.ok()) return home.error();
    store_.AddConfigPath(*home);
    store_.SetConfigName(kBaseName);
    store_.SetConfigType("yaml");
  }
  store_.SetEnvPrefix("QELVO");
  store_.AutomaticEnv();
  store_.SetDefault("output", json::Value("json"));

  Status read = store_.ReadInConfig();
  if (!read.ok()) {
    const Error& cause = read.error();
    if (!configPath.empty()) {
      return Error::Wrap(msg::ReadExplicitFileFailed(configPath, cause.message()), cause);
    }
    if (cause.As<ConfigFileNotFound>() != nullptr) return Status::Ok();
    return Error::Wrap(msg::kReadDefaultFileFailed + cause.message(), cause);
  }
  // The store's own reading, in the file's format: a file named with
  // --config in another format than YAML keeps its credentials.
  configFileValues_ = store_.FileValues();
  return Status::Ok();
}

void Settings::applyFlag(const char* key, json::Value value) {
  store_.Set(key, std::move(value));
  flagKeys_.insert(key);
}

void Settings::ApplyFlags(const FlagValues& flags) {
  if (!flags.output.empty()) applyFlag("output", json::Value(flags.output));
  if (!flags.access_key.empty()) applyFlag("access_key", json::Value(flags.access_key));
  if (!flags.secret_key.empty()) applyFlag("secret_key", json::Value(flags.secret_key));
  if (flags.log_changed) applyFlag("log", json::Value(flags.log));
  if (!flags.log_file.empty()) applyFlag("log_file", json::Value(flags.log_file));
  if (!flags.log_format.empty()) applyFlag("log_format", json::Value(flags.log_format));
}

std::string Settings::getConfigFileValue(std::string_view key) const {
  if (!configFileValues_) return "";
  auto it = configFileValues_->find(key);
  if (it == configFileValues_->end() || it->second.is_null()) return "";
  return json::DefaultText(it->second);
}

std::string Settings::resolveValue(std::string_view key, const char* env) const {
  if (flagKeys_.count(key) != 0) return store_.GetString(key);
  std::string fromFile = getConfigFileValue(key);
  if (!fromFile.empty()) return fromFile;
  return EnvValue(env);
}

bool Settings::resolveBoolValue(std::string_view key, const char* env) const {
  if (flagKeys_.count(key) != 0) return store_.GetBool(key);
  std::string fromFile = getConfigFileValue(key);
  if (!fromFile.empty()) return IsTrueText(fromFile);
  return IsTrueText(EnvValue(env));
}

Config Settings::Get() const {
  Config c;
  c.Log = resolveBoolValue("log", "QELVO_LOG");
  c.AccessKey = resolveValue("access_key", "QELVO_AK");
  c.SecretKey = resolveValue("secret_key", "QELVO_SK");
  c.Output = store_.GetString("output");
  c.LogFile = resolveValue("log_file", "QELVO_LOG_FILE");
  c.LogFormat = resolveValue("log_format", "QELVO_LOG_FORMAT");
  c.Retries = resolveValue("retries", "QELVO_RETRIES");
  c.Telemetry = c.LogRequest = c.LogResponse = c.Log;
  c.LogLevel = c.Log ? "info" : "off";
  return c;
}

Settings& Process() {
  static Settings settings;
  return settings;
}

Status Init(std::string_view configPath) { return Process().Init(configPath); }
void ApplyFlags(const FlagValues& flags) { Process().ApplyFlags(flags); }
Config Get() { return Process().Get(); }

Result<std::string> configDir() {
  std::string home = EnvValue("HOME");
  if (home.empty()) return Error::Wrap(std::string(msg::kNoHomeDir) + msg::kHomeNotDefined,
                                      Error(msg::kHomeNotDefined));
  return home;
}

Result<std::string> ConfigPath() {
  auto home = configDir();
  if (!home.ok()) return home.error();
  return (std::filesystem::path(*home) / kFileName).lexically_normal().string();
}

Result<std::string> DefaultSettingsFile() {
  auto home = configDir();
  if (!home.ok()) return home.error();
  Store search;
  search.AddConfigPath(*home);
  search.SetConfigName(kBaseName);
  return search.FindConfigFile();
}

}  // namespace qelvo::config
