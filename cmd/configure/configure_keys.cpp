/*
 * Runs the configure sub-commands that list, get and set single settings and list profiles, all on
 * settings the pre-run has already resolved. A fixed table of keys with closed value sets drives
 * three things: the check in settingValue, the spelling that gets written, and the completion
 * candidates. Shown is shared by list and get; it adds the profile row and masks the secret key.
 * For set, settingValue turns the text into a typed JSON value first, then settingsTarget picks
 * the file and format, and only then does UpdateSettingsFile write the one key into the profile in
 * effect.
 */
#include "cmd/configure/configure_keys.h"

#include <cctype>
#include <ostream>

#include "cmd/configure/configure.h"
#include "cmd/configure/messages.h"
#include "pkg/base/strings.h"
#include "pkg/config/settings_edit.h"
#include "pkg/printer/printer.h"

namespace qelvo::cmd {
namespace {

// A row name that is not in kSettingKeys; it is answered from the profile name and its source, not
// from Lookup.
constexpr std::string_view kProfileRow = "profile";

struct Choice {
  std::string_view key;
  std::vector<std::string_view> allowed;
};

// The order within allowed is the order used for the "/"-joined error text and for the completion
// candidates, and each entry is the exact spelling written to the file.
const Choice kChoices[] = {
    {"output", {"json", "table"}},
    {"log_format", {"text", "json"}},
    {"log", {"true", "false"}},
};

// A linear search over three entries; nullptr means the key takes free text, as retries and the
// other keys do.
const Choice* ChoiceOf(std::string_view key) {
  for (const Choice& c : kChoices) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

// Each char is cast to unsigned char before std::tolower, because passing a negative char value,
// as UTF-8 bytes give, is undefined.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Puts the separator before every item but the first, so {"json", "table"} with "/" becomes
// "json/table".
std::string Join(const std::vector<std::string_view>& items, std::string_view separator) {
  std::string out;
  for (std::string_view item : items) out += (out.empty() ? "" : std::string(separator)) + std::string(item);
  return out;
}

std::string KnownKeys() {
  std::vector<std::string_view> keys(std::begin(config::kSettingKeys), std::end(config::kSettingKeys));
  return Join(keys, ", ");
}

// The message names every known key, in kSettingKeys order, so the user can see the valid
// spellings.
Error UnknownKey(std::string_view key) { return Error(Fill(msg::kUnknownKey, {Quote(key), KnownKeys()})); }

// Retries are a count of further attempts: a plain decimal that fits.
bool IsCount(std::string_view s) {
  // At most 9 digits, so the largest count is 999999999 and std::stoll cannot overflow. Signs,
  // spaces and the empty string are rejected, while leading zeros pass ("007" becomes 7).
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The extension of the last path element, "" when none.
std::string_view Extension(std::string_view path) {
  // Scans back from the end and stops at the first '/', so "dir.d/file" gives "", "other.toml"
  // gives "toml" and "a.tar.gz" gives "gz".
  for (size_t i = path.size(); i > 0; --i) {
    if (path[i - 1] == '/') break;
    if (path[i - 1] == '.') return path.substr(i);
  }
  return {};
}

config::SettingValue Shown(const config::Settings& settings, std::string_view key, bool show_secret) {
  if (key == kProfileRow) return {settings.ProfileName(), settings.ProfileSource()};
  config::SettingValue v = settings.Lookup(key);
  // Only get can pass show_secret as true; list always masks.
  if (key == "secret_key" && !show_secret) v.value = maskSecret(v.value);
  return v;
}

}  // namespace

Status RunConfigureList(const config::Settings& settings, bool as_json, std::ostream& out) {
  // The profile row comes first, then every setting key in kSettingKeys order.
  std::vector<std::string_view> names = {kProfileRow};
  names.insert(names.end(), std::begin(config::kSettingKeys), std::end(config::kSettingKeys));
  json::Array list;
  std::vector<std::vector<std::string>> rows;
  for (std::string_view name : names) {
    config::SettingValue v = Shown(settings, name, false);
    // The JSON list and the table rows are built in the same pass, but only the one that matches
    // as_json is printed.
    list.push_back(json::Object{{"name", json::Value(name)}, {"value", v.value}, {"source", v.source}});
    rows.push_back({std::string(name), v.value, v.source});
  }
  printer::Printer printer(as_json ? "json" : "table", out);
  if (as_json) return printer.PrintValue(json::Value(std::move(list)));
  return printer.PrintTable({"NAME", "VALUE", "SOURCE"}, rows);
}

Status RunConfigureGet(const config::Settings& settings, std::string_view key, bool show_secret,
                       std::ostream& out) {
  // "profile" is accepted here even though it is not a setting key, so get reports the profile in
  // effect.
  if (key != kProfileRow && !config::IsSettingKey(key)) return UnknownKey(key);
  config::SettingValue v = Shown(settings, key, show_secret);
  // The test is on the source, not the value, so a value that was explicitly set to empty still
  // prints an empty line.
  if (v.source == "unset") return Error(Fill(msg::kKeyUnset, {key}));
  out << v.value << "\n" << std::flush;
  // The flush comes first so a failed write, such as one to a closed pipe, shows in the stream
  // state.
  if (!out) return Error(msg::kOutputFailed);
  return Status::Ok();
}

Result<json::Value> settingValue(std::string_view key, std::string_view value) {
  if (!config::IsSettingKey(key)) return UnknownKey(key);
  if (const Choice* choice = ChoiceOf(key)) {
    // The match ignores case but returns the listed spelling, so "TABLE" is stored as "table" and
    // "TRUE" for log as the boolean true.
    std::string lowered = Lower(value);
    for (std::string_view allowed : choice->allowed) {
      if (lowered != allowed) continue;
      if (key == "log") return json::Value(allowed == "true");
      return json::Value(allowed);
    }
    return Error(Fill(msg::kInvalidValue, {key, Quote(value), Join(choice->allowed, "/")}));
  }
  if (key == "retries") {
    if (!IsCount(value)) return Error(Fill(msg::kInvalidRetries, {Quote(value)}));
    // Safe after IsCount, since 9 digits always fit in int64_t.
    return json::Value(static_cast<int64_t>(std::stoll(std::string(value))));
  }
  return json::Value(value);
}

Result<SettingsTarget> settingsTarget(const config::Settings& settings) {
  if (!settings.ExplicitFile().empty()) {
    // --config wins and its extension is used as the format as it stands, so a name without an
    // extension gives "".
    return SettingsTarget{settings.ExplicitFile(), std::string(Extension(settings.ExplicitFile()))};
  }
  // The search reads what it finds as YAML; JSON is YAML too, and a
  // ".json" file stays JSON.
  const std::string& found = settings.FileRead();
  // A found "x.yml" or ".toml" is still written as YAML, because the search read it as YAML.
  if (!found.empty()) return SettingsTarget{found, Extension(found) == "json" ? "json" : "yaml"};
  auto path = config::ConfigPath();
  if (!path.ok()) return Error::Wrap(msg::kConfigPathFailed + path.error().message(), path.error());
  return SettingsTarget{*path, "yaml"};
}

Status RunConfigureSet(const config::Settings& settings, std::string_view key, std::string_view value,
                       std::ostream& out) {
  auto typed = settingValue(key, value);
  if (!typed.ok()) return typed.error();
  auto target = settingsTarget(settings);
  if (!target.ok()) return target.error();
  // Only this one key goes into the profile; UpdateSettingsFile is given nothing else to change.
  Status written = config::UpdateSettingsFile(target->path, target->format, settings.ProfileName(),
                                              {{std::string(key), std::move(*typed)}});
  if (!written.ok()) return Error::Wrap(msg::kWriteFailed + written.error().message(), written.error());
  std::string where = config::DisplayPath(target->path);
  // The profile is named in the message only when it is not the default one.
  if (settings.ProfileName() != config::kDefaultProfile) where += " profile " + settings.ProfileName();
  out << msg::kOKPrefix << Fill(msg::kKeySaved, {key, where}) << "\n" << std::flush;
  return Status::Ok();
}

Status RunConfigureListProfiles(const config::Settings& settings, std::ostream& out) {
  for (const std::string& name : settings.ProfileNames()) {
    // "* " marks the profile in effect, and two spaces keep the other names aligned with it.
    out << (name == settings.ProfileName() ? "* " : "  ") << name << "\n";
  }
  out << std::flush;
  if (!out) return Error(msg::kOutputFailed);
  return Status::Ok();
}

std::vector<std::string> settingKeyCandidates() {
  return {std::begin(config::kSettingKeys), std::end(config::kSettingKeys)};
}

// Free-text keys have no candidates, so an empty list is returned for them.
std::vector<std::string> settingValueCandidates(std::string_view key) {
  const Choice* choice = ChoiceOf(key);
  if (choice == nullptr) return {};
  return {choice->allowed.begin(), choice->allowed.end()};
}

}  // namespace qelvo::cmd
