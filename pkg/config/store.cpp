/*
 * Implements the layered Store. The setters fill the defaults and overrides under lower-cased
 * keys. ReadInConfig takes a file from the explicit path or from the directory search, parses it
 * by format, and keeps both its members as written and a lower-cased copy. Get lowers the key once
 * and tries the overrides, the environment, the file copy and the defaults in that order.
 * GetString and GetBool build on Get, and WriteYAML saves what AllSettings merges.
 */
#include "pkg/config/store.h"

#include <sys/stat.h>

#include <cstdlib>

#include "pkg/base/strings.h"
#include "pkg/fs/file.h"
#include "pkg/config/formats.h"
#include "pkg/config/messages.h"
#include "pkg/config/yaml.h"
#include "pkg/json/json.h"

namespace qelvo::config {
namespace {

// Within a directory the extensions are tried in this order, so name.json is found before
// name.yaml. An earlier directory wins over every extension in a later one.
constexpr std::string_view kSearchExtensions[] = {
    "json", "toml", "yaml", "yml", "properties", "props", "prop", "hcl", "tfvars", "dotenv",
    "env", "ini"};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The extension of the last path element without its dot, "" when none:
// ".env" gives "env", "settings" gives "".
std::string_view Extension(std::string_view path) {
  // Scanning from the end makes a.b.yaml give yaml, and stopping at a slash keeps a dot in a
  // directory name, as in dir.d/file, from counting.
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '/') break;
    if (c == '.') return path.substr(i);
  }
  return {};
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link is judged by its target; anything that is not a
  // directory passes.
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Keys lower-cased; of keys that differ only in case the first in byte
// order wins, so the outcome does not depend on the file's member order.
json::Object LowerKeys(const json::Object& object) {
  json::Object lowered;
  for (const auto& [key, value] : object) lowered.emplace(Lower(key), value);
  return lowered;
}

std::optional<json::Value> Find(const json::Object& layer, const std::string& key) {
  auto it = layer.find(key);
  if (it == layer.end()) return std::nullopt;
  return it->second;
}

// strconv.ParseBool's accepted forms.
bool ParseBoolText(std::string_view s) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) return true;
  }
  return false;
}

}  // namespace

void Store::SetDefault(std::string_view key, json::Value value) {
  defaults_[Lower(key)] = std::move(value);
}

void Store::Set(std::string_view key, json::Value value) {
  overrides_[Lower(key)] = std::move(value);
}

Result<std::string> Store::FindConfigFile() const {
  for (const std::string& dir : search_dirs_) {
    std::string base = dir + "/" + config_name_;
    for (std::string_view ext : kSearchExtensions) {
      std::string candidate = base + "." + std::string(ext);
      if (IsRegularFile(candidate)) return candidate;
    }
    // The bare name is tried only after every extension in the same directory.
    if (IsRegularFile(base)) return base;
  }
  std::string dirs;
  // The searched directories are joined by spaces, giving for example [/a /b].
  for (const std::string& dir : search_dirs_) dirs += (dirs.empty() ? "" : " ") + dir;
  return Error::WithDetail(msg::ConfigFileNotFound(config_name_, "[" + dirs + "]"),
                           std::make_shared<ConfigFileNotFound>());
}

Status Store::ReadInConfig() {
  std::string path = config_file_;
  std::string format = config_type_;
  if (!path.empty()) {
    // An explicit path takes its format from its own extension and ignores any configured type. An
    // unsupported extension fails before the file is opened.
    format = std::string(Extension(path));
    if (!IsSupportedFormat(format)) return Error(msg::kUnsupportedConfigType + Quote(format));
  } else {
    auto found = FindConfigFile();
    if (!found.ok()) return found.error();
    path = std::move(found).value();
    // A configured type wins over the found file's extension. For a bare name with no configured
    // type, the format stays empty.
    if (format.empty()) format = std::string(Extension(path));
  }
  auto text = fs::ReadRegularFile(path, kMaxSettingsFileBytes);
  if (!text.ok()) return text.error();
  auto values = ParseSettings(format, *text);
  if (!values.ok()) return Error(msg::kParseFailed + values.error().message());
  // The stored state changes only after a successful parse, so a failed read keeps the earlier
  // values and FileUsed.
  file_values_ = std::move(values).value();
  file_ = LowerKeys(file_values_);
  file_used_ = std::move(path);
  return Status::Ok();
}

bool Store::InFile(std::string_view key) const { return file_.count(Lower(key)) != 0; }

std::optional<json::Value> Store::FromEnv(std::string_view key) const {
  if (!automatic_env_) return std::nullopt;
  // Get passes the lowered key, so prefix qelvo and key Output give QELVO_OUTPUT. getenv runs on
  // every call, so a variable set after ReadInConfig still counts.
  std::string name = env_prefix_.empty() ? Upper(key) : Upper(env_prefix_) + "_" + Upper(key);
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return json::Value(value);
}

std::optional<json::Value> Store::Get(std::string_view key) const {
  std::string lowered = Lower(key);
  if (auto v = Find(overrides_, lowered)) return v;
  if (auto v = FromEnv(lowered)) return v;
  if (auto v = Find(file_, lowered)) return v;
  return Find(defaults_, lowered);
}

std::string Store::GetString(std::string_view key) const {
  std::optional<json::Value> v = Get(key);
  if (!v) return "";
  switch (v->kind()) {
    case json::Kind::kString: return v->as_string();
    case json::Kind::kBool: return v->as_bool() ? "true" : "false";
    case json::Kind::kInt: return std::to_string(v->as_int());
    // Plain decimal rather than exponent form: 1e21 gives 1000000000000000000000.
    case json::Kind::kDouble: return json::FormatDoublePlain(v->as_double());
    default: return "";
  }
}

bool Store::GetBool(std::string_view key) const {
  std::optional<json::Value> v = Get(key);
  if (!v) return false;
  if (v->is_bool()) return v->as_bool();
  if (v->is_string()) return ParseBoolText(v->as_string());
  if (v->is_int()) return v->as_int() != 0;
  return false;
}

json::Object Store::AllSettings() const {
  // Later loops overwrite earlier ones, giving overrides over the file over the defaults. Keys are
  // already lower-cased, so the file's Region and a default region merge into one key.
  json::Object all = defaults_;
  for (const auto& [key, value] : file_) all[key] = value;
  for (const auto& [key, value] : overrides_) all[key] = value;
  return all;
}

Status Store::WriteYAML(const std::string& path) const {
  return fs::WriteFileAtomic(path, EncodeYAML(AllSettings()), 0600);
}

}  // namespace qelvo::config
