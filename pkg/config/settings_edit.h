// Setting a few keys of a settings file, at its top level or in one of its
// profiles, while the rest of the file (other keys, other profiles,
// comments) stays as the user wrote it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/json/value.h"

namespace qelvo::config {

struct KeyUpdate {
  std::string key;
  json::Value value;
};

// text with every update set, at the top level for profile "default", else
// under "profiles" -> profile (both made when missing). YAML ("yaml",
// "yml") is edited line by line: a key's line is replaced (its trailing
// comment kept) or a line is added, every other byte stays; when the edited
// text would not read back as exactly the intended settings (flow style,
// anchors, odd layouts), the whole mapping is written anew instead. JSON is
// written anew, indented. Other formats fail: their writers would drop what
// their readers accept.
Result<std::string> EditSettingsText(std::string_view format, std::string_view text,
                                     std::string_view profile, const std::vector<KeyUpdate>& updates);

// Edits the file at path (a missing one counts as empty) and replaces it
// atomically with a 0600 file. The read, edit and write happen under an
// exclusive lock on path + ".lock", so updaters of one file take turns and
// none loses another's update. On any failure the file stays as it was.
Status UpdateSettingsFile(const std::string& path, std::string_view format,
                          std::string_view profile, const std::vector<KeyUpdate>& updates);

}  // namespace qelvo::config
