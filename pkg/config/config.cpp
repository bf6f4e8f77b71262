/*
 * Resolves each setting key from the global flags, the environment and one settings file, with
 * profiles, behind a process-wide Settings. Init must run first. It takes the profile from
 * QELVO_PROFILE, points the store at the explicit or default file, reads it and keeps the file's
 * top-level values. ApplyFlags then writes the given flags into the store, records their keys and
 * lets --profile replace the environment's profile. Lookup picks the winning source per key by its
 * KeyRule, with fileValue preferring the profile's entry over the top level. Get fills a Config
 * from one Lookup per key.
 */
#include "pkg/config/config.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "pkg/config/messages.h"
#include "pkg/fs/os_error.h"
#include "pkg/json/json.h"

namespace qelvo::config {
namespace {

// kBaseName serves the default search, which may find any format; kFileName is only the YAML path
// ConfigPath reports.
constexpr char kBaseName[] = ".qelvo-cli";
constexpr char kFileName[] = ".qelvo-cli.yaml";

// An unset variable and an empty one both read as "", so both count as absent everywhere below.
std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// Anything else, including "TRUE" or "yes", reads as false.
bool IsTrueText(std::string_view s) { return s == "true" || s == "1"; }

std::string BoolText(bool b) { return b ? "true" : "false"; }

// Where each key may come from besides the file. For "output" and "region"
// the environment beats the file.
struct KeyRule {
  std::string_view key;
  const char* env;
  const char* flag;  // "-" for a key without a global flag
  bool env_first;
};

// Every key in kSettingKeys needs an entry here, or RuleOf aborts.
constexpr KeyRule kRules[] = {
    {"access_key", "QELVO_AK", "--access-key", false},
    {"secret_key", "QELVO_SK", "--secret-key", false},
    {"output", "QELVO_OUTPUT", "--output", true},
    {"log", "QELVO_LOG", "--log", false},
    {"log_file", "QELVO_LOG_FILE", "--log-file", false},
    {"log_format", "QELVO_LOG_FORMAT", "--log-format", false},
    {"region", "QELVO_REGION", "--region", true},
    {"retries", "QELVO_RETRIES", "-", false},
};

const KeyRule& RuleOf(std::string_view key) {
  for (const KeyRule& rule : kRules) {
    if (rule.key == key) return rule;
  }
  std::abort();  // callers pass kSettingKeys only
}

// A file value's default text form; "" when absent or null.
std::string TextOf(const json::Object& values, std::string_view key) {
  // A present but null value counts as absent, like a missing key.
  auto it = values.find(key);
  if (it == values.end() || it->second.is_null()) return "";
  return json::DefaultText(it->second);
}

}  // namespace

bool IsSettingKey(std::string_view key) {
  for (std::string_view k : kSettingKeys) {
    if (k == key) return true;
  }
  return false;
}

// Access key is checked first, so when both are missing only its error is reported.
Status Config::Validate() const {
  if (AccessKey.empty()) return Error(msg::kAccessKeyMissing);
  if (SecretKey.empty()) return Error(msg::kSecretKeyMissing);
  return Status::Ok();
}

Status Settings::Init(std::string_view configPath, bool missingFileOk) {
  explicitFile_ = configPath;
  // Read before the file and before ApplyFlags, so a later --profile overrides it.
  if (std::string env = EnvValue("QELVO_PROFILE"); !env.empty()) {
    profile_ = env;
    profileSource_ = "env QELVO_PROFILE";
  }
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
      const auto* os = cause.As<fs::OSErrorNumber>();
      // Only a missing file (ENOENT) is excused. The file's values and fileRead_ then stay empty,
      // as when no file exists.
      if (missingFileOk && os != nullptr && os->err == ENOENT) return Status::Ok();
      return Error::Wrap(msg::ReadExplicitFileFailed(configPath, cause.message()), cause);
    }
    // A default file that is not found is normal; any other read error is reported.
    if (cause.As<ConfigFileNotFound>() != nullptr) return Status::Ok();
    return Error::Wrap(msg::kReadDefaultFileFailed + cause.message(), cause);
  }
  // The store's own reading, in the file's format: a file named with
  // --config in another format than YAML keeps its credentials.
  configFileValues_ = store_.FileValues();
  fileRead_ = store_.FileUsed();
  return Status::Ok();
}

// Recording the key is what makes Lookup report a flag source; store_.Set alone does not.
void Settings::applyFlag(const char* key, json::Value value) {
  store_.Set(key, std::move(value));
  flagKeys_.insert(key);
}

void Settings::ApplyFlags(const FlagValues& flags) {
  if (!flags.output.empty()) applyFlag("output", json::Value(flags.output));
  if (!flags.access_key.empty()) applyFlag("access_key", json::Value(flags.access_key));
  if (!flags.secret_key.empty()) applyFlag("secret_key", json::Value(flags.secret_key));
  // log uses log_changed rather than emptiness, so --log=false still overrides the file and the
  // environment.
  if (flags.log_changed) applyFlag("log", json::Value(flags.log));
  if (!flags.log_file.empty()) applyFlag("log_file", json::Value(flags.log_file));
  if (!flags.log_format.empty()) applyFlag("log_format", json::Value(flags.log_format));
  if (!flags.region.empty()) applyFlag("region", json::Value(flags.region));
  if (!flags.profile.empty()) {
    profile_ = flags.profile;
    profileSource_ = "flag --profile";
  }
}

const json::Object* Settings::profileValues() const {
  // The default profile is the top level itself, so a "profiles: default" entry is never
  // consulted.
  if (!configFileValues_ || profile_ == kDefaultProfile) return nullptr;
  auto profiles = configFileValues_->find("profiles");
  if (profiles == configFileValues_->end() || !profiles->second.is_object()) return nullptr;
  auto it = profiles->second.as_object().find(profile_);
  if (it == profiles->second.as_object().end() || !it->second.is_object()) return nullptr;
  return &it->second.as_object();
}

std::string Settings::ProfileSuffix() const { return " profile " + profile_; }

// source is set only when a non-empty value is found. An empty profile value falls through to the
// top level; for example, a profile with region "" still yields the top-level region.
std::string Settings::fileValue(std::string_view key, std::string* source) const {
  std::string file = "file " + DisplayPath(fileRead_);
  if (const json::Object* profile = profileValues()) {
    std::string text = TextOf(*profile, key);
    if (!text.empty()) {
      *source = file + ProfileSuffix();
      return text;
    }
  }
  if (!configFileValues_) return "";
  std::string text = TextOf(*configFileValues_, key);
  if (!text.empty()) *source = file;
  return text;
}

// Order: a given flag, then the environment for output and region, then the profile's file value,
// then the top-level file value, then the environment, then the default. Example:
// QELVO_REGION=cn-2 beats a file region, while QELVO_AK loses to a file access_key.
SettingValue Settings::Lookup(std::string_view key) const {
  const KeyRule& rule = RuleOf(key);
  bool boolean = key == "log";
  // retries is never passed to applyFlag, so its "-" flag never appears in a source.
  if (flagKeys_.count(key) != 0) {
    std::string value = boolean ? BoolText(store_.GetBool(key)) : store_.GetString(key);
    return {value, std::string("flag ") + rule.flag};
  }
  std::string env = EnvValue(rule.env);
  std::string env_source = std::string("env ") + rule.env;
  if (rule.env_first && !env.empty()) return {env, env_source};
  std::string source;
  std::string from_file = fileValue(key, &source);
  // Below a profile, the store answers "output" (from a file key in any
  // case, else its default) as it always has.
  if (key == "output" && !source.ends_with(ProfileSuffix())) {
    // This branch also covers output when the file has none, so output never falls to the
    // environment-last rule and reports "default" with the store's "json".
    if (store_.InFile(key)) return {store_.GetString(key), "file " + DisplayPath(fileRead_)};
    return {store_.GetString(key), "default"};
  }
  // For log, file text "1" becomes "true" and any other text "false".
  if (!from_file.empty()) return {boolean ? BoolText(IsTrueText(from_file)) : from_file, source};
  if (!env.empty()) return {boolean ? BoolText(IsTrueText(env)) : env, env_source};
  if (boolean) return {"false", "default"};
  return {"", "unset"};
}

// "default" always comes first. A file profile named "default" is skipped so it is not listed
// twice, and profiles whose value is not a mapping are left out.
std::vector<std::string> Settings::ProfileNames() const {
  std::vector<std::string> names = {kDefaultProfile};
  if (!configFileValues_) return names;
  auto profiles = configFileValues_->find("profiles");
  if (profiles == configFileValues_->end() || !profiles->second.is_object()) return names;
  for (const auto& [name, values] : profiles->second.as_object()) {
    if (values.is_object() && name != kDefaultProfile) names.push_back(name);
  }
  return names;
}

// Example message list: "default, work" when the file defines only work.
Status Settings::CheckProfile() const {
  if (profile_ == kDefaultProfile || profileValues() != nullptr) return Status::Ok();
  std::string known;
  for (const std::string& name : ProfileNames()) known += (known.empty() ? "" : ", ") + name;
  return Error(msg::UnknownProfile(profile_, known));
}

// Each Lookup reads the environment again, so later environment changes show up in the next Get.
Config Settings::Get() const {
  Config c;
  c.Log = Lookup("log").value == "true";
  c.AccessKey = Lookup("access_key").value;
  c.SecretKey = Lookup("secret_key").value;
  c.Output = Lookup("output").value;
  c.LogFile = Lookup("log_file").value;
  c.LogFormat = Lookup("log_format").value;
  c.Telemetry = c.LogRequest = c.LogResponse = c.Log;
  c.LogLevel = c.Log ? "info" : "off";
  c.Region = Lookup("region").value;
  c.Retries = Lookup("retries").value;
  return c;
}

// Built on first use and shared by the three shorthands below. The Init shorthand never excuses a
// missing explicit file.
Settings& Process() {
  static Settings settings;
  return settings;
}

Status Init(std::string_view configPath) { return Process().Init(configPath); }
void ApplyFlags(const FlagValues& flags) { Process().ApplyFlags(flags); }
Config Get() { return Process().Get(); }

// An empty HOME counts as undefined.
Result<std::string> configDir() {
  std::string home = EnvValue("HOME");
  if (home.empty()) return Error::Wrap(std::string(msg::kNoHomeDir) + msg::kHomeNotDefined,
                                      Error(msg::kHomeNotDefined));
  return home;
}

Result<std::string> ConfigPath() {
  auto home = configDir();
  if (!home.ok()) return home.error();
  // lexically_normal folds dot segments: HOME "/home/u/../v" gives "/home/v/.qelvo-cli.yaml".
  return (std::filesystem::path(*home) / kFileName).lexically_normal().string();
}

// Trailing slashes are dropped first: with HOME "/home/u/", "/home/u/.qelvo-cli.yaml" shows as
// "~/.qelvo-cli.yaml".
std::string DisplayPath(std::string_view path) {
  std::string home = EnvValue("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // HOME "/" is never abbreviated, and a path equal to home itself, lacking the following slash,
  // is returned unchanged.
  if (!home.empty() && home != "/" && path.starts_with(home + "/")) {
    return "~" + std::string(path.substr(home.size()));
  }
  return std::string(path);
}

// A fresh Store repeats Init's default search without reading the file, so the process's store is
// untouched.
Result<std::string> DefaultSettingsFile() {
  auto home = configDir();
  if (!home.ok()) return home.error();
  Store search;
  search.AddConfigPath(*home);
  search.SetConfigName(kBaseName);
  return search.FindConfigFile();
}

}  // namespace qelvo::config
