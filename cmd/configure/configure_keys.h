// The configure sub-commands that read and write single settings:
//   configure list [-o json]      every setting, its value and its source
//   configure get KEY             one effective value (exit 1 when unset)
//   configure set KEY VALUE       one key into the settings file
//   configure list-profiles       the file's profiles, the one in effect marked
// They run after the pre-run, on the settings it resolved; none asks a
// question or reads the standard input.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/config/config.h"
#include "pkg/json/value.h"

namespace qelvo::cmd {

// One row per setting, "profile" first, secrets masked; a JSON list of
// {name, value, source} when as_json, else a table.
Status RunConfigureList(const config::Settings& settings, bool as_json, std::ostream& out);

// The value of a setting key or of "profile"; the secret key masked unless
// show_secret.
Status RunConfigureGet(const config::Settings& settings, std::string_view key, bool show_secret,
                       std::ostream& out);

// Checks the value, then writes the key into the profile in effect of the
// file that is read (or the --config file, or ~/.qelvo-cli.yaml), keeping
// everything else in it.
Status RunConfigureSet(const config::Settings& settings, std::string_view key, std::string_view value,
                       std::ostream& out);

Status RunConfigureListProfiles(const config::Settings& settings, std::ostream& out);

// The value a key is written with: booleans for "log", integers for
// "retries", the listed spelling for "output" and "log_format", texts
// otherwise; an error for an unknown key or a value the key cannot take.
Result<json::Value> settingValue(std::string_view key, std::string_view value);

// Where configure writes into a profile: the --config path, else the file
// the search found, else ~/.qelvo-cli.yaml; and the format to write it in
// (files found by the search are read as YAML, so written as YAML, or as
// JSON when named so).
struct SettingsTarget {
  std::string path;
  std::string format;
};
Result<SettingsTarget> settingsTarget(const config::Settings& settings);

// Candidates for the words of "configure set KEY VALUE" and "configure get
// KEY": the keys, then the values a key takes when it has a fixed set.
std::vector<std::string> settingKeyCandidates();
std::vector<std::string> settingValueCandidates(std::string_view key);

}  // namespace qelvo::cmd
