#include "pkg/config/settings_edit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "pkg/config/config.h"
#include "pkg/config/formats.h"
#include "pkg/config/messages.h"
#include "pkg/config/store.h"
#include "pkg/config/yaml.h"
#include "pkg/fs/file.h"
#include "pkg/fs/os_error.h"
#include "pkg/json/json.h"

namespace qelvo::config {
namespace {

using Lines = std::vector<std::string>;

bool IsYAML(std::string_view format) { return format == "yaml" || format == "yml"; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

size_t Indent(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

bool IsBlank(const std::string& line) {
  for (char c : line) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

bool IsBlankOrComment(const std::string& line) {
  size_t i = Indent(line);
  while (i < line.size() && IsSpace(line[i])) ++i;
  return i == line.size() || line[i] == '#';
}

// Whether line is "key:" at exactly indent blanks; *rest is what follows
// the colon.
bool IsKeyLine(const std::string& line, size_t indent, std::string_view key, std::string* rest) {
  if (Indent(line) != indent || line.compare(indent, key.size(), key) != 0) return false;
  size_t i = indent + key.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size() || line[i] != ':') return false;
  ++i;
  if (i < line.size() && !IsSpace(line[i])) return false;
  *rest = line.substr(i);
  return true;
}

// Whether the value after a key's colon is empty, so that a block follows.
bool OpensBlock(const std::string& rest) {
  size_t i = 0;
  while (i < rest.size() && IsSpace(rest[i])) ++i;
  return i == rest.size() || rest[i] == '#';
}

// What follows a one-line scalar value: its blanks and comment (and a
// carriage return), kept when the value is replaced. Empty when the value
// is anything else.
std::string TrailingComment(const std::string& rest) {
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  if (i == rest.size()) return "";
  char open = rest[i];
  if (open == '"' || open == '\'') {
    for (++i; i < rest.size(); ++i) {
      if (open == '"' && rest[i] == '\\') {
        ++i;
      } else if (rest[i] == open) {
        if (open == '\'' && i + 1 < rest.size() && rest[i + 1] == '\'') {
          ++i;
          continue;
        }
        ++i;
        break;
      }
    }
  } else {
    if (std::string_view("|>[{&*!#").find(open) != std::string_view::npos) return "";
    size_t start = i;
    while (i < rest.size() && !(IsSpace(rest[i]) && i + 1 < rest.size() && rest[i + 1] == '#')) ++i;
    while (i > start && IsSpace(rest[i - 1])) --i;
  }
  std::string tail = rest.substr(std::min(i, rest.size()));
  size_t j = 0;
  while (j < tail.size() && IsSpace(tail[j])) ++j;
  return j == tail.size() || tail[j] == '#' ? tail : "";
}

// One past the last line that belongs under the line at i (indented more
// than indent); blank lines after it are not included.
size_t BlockEnd(const Lines& lines, size_t i, size_t indent) {
  size_t end = i + 1;
  for (size_t j = i + 1; j < lines.size(); ++j) {
    if (IsBlank(lines[j])) continue;
    if (Indent(lines[j]) <= indent) break;
    end = j + 1;
  }
  return end;
}

// The indentation of the entries under the line at i, or indent + 2 when
// it has none yet.
size_t ChildIndent(const Lines& lines, size_t i, size_t end, size_t indent) {
  for (size_t j = i + 1; j < end; ++j) {
    if (!IsBlankOrComment(lines[j])) return Indent(lines[j]);
  }
  return indent + 2;
}

std::string KeyLine(size_t indent, std::string_view key, std::string_view scalar) {
  return std::string(indent, ' ') + std::string(key) + ": " + std::string(scalar);
}

// Sets key among the lines [from, to) indented by indent: its line is
// rewritten (a block under it dropped), or a line is added at to.
void SetKey(Lines& lines, size_t from, size_t to, size_t indent, std::string_view key,
            std::string_view scalar) {
  std::string rest;
  for (size_t i = from; i < to; ++i) {
    if (!IsKeyLine(lines[i], indent, key, &rest)) continue;
    size_t end = BlockEnd(lines, i, indent);
    lines[i] = KeyLine(indent, key, scalar) + TrailingComment(rest);
    for (size_t j = end; j > i + 1; --j) {
      if (!IsBlank(lines[j - 1])) lines.erase(lines.begin() + static_cast<ptrdiff_t>(j - 1));
    }
    return;
  }
  lines.insert(lines.begin() + static_cast<ptrdiff_t>(to), KeyLine(indent, key, scalar));
}

// The line "name:" opening a block at indent among [from, to); to when none.
size_t FindBlock(const Lines& lines, size_t from, size_t to, size_t indent, std::string_view name) {
  std::string rest;
  for (size_t i = from; i < to; ++i) {
    if (IsKeyLine(lines[i], indent, name, &rest) && OpensBlock(rest)) return i;
  }
  return to;
}

void SetInProfile(Lines& lines, std::string_view profile, std::string_view key, std::string_view scalar) {
  size_t profiles = FindBlock(lines, 0, lines.size(), 0, "profiles");
  if (profiles == lines.size()) {
    lines.push_back("profiles:");
    lines.push_back("  " + std::string(profile) + ":");
    lines.push_back(KeyLine(4, key, scalar));
    return;
  }
  size_t profiles_end = BlockEnd(lines, profiles, 0);
  size_t indent = ChildIndent(lines, profiles, profiles_end, 0);
  size_t at = FindBlock(lines, profiles + 1, profiles_end, indent, profile);
  if (at == profiles_end) {
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), std::string(indent, ' ') + std::string(profile) + ":");
    // The file's own step: profiles' entries sit as deep below theirs.
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(at + 1), KeyLine(indent * 2, key, scalar));
    return;
  }
  size_t end = BlockEnd(lines, at, indent);
  SetKey(lines, at + 1, end, ChildIndent(lines, at, end, indent), key, scalar);
}

Lines SplitLines(std::string_view text) {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The settings as they should read after the updates.
Status ApplyUpdates(json::Object& settings, std::string_view profile, const std::vector<KeyUpdate>& updates) {
  json::Object* target = &settings;
  if (profile != kDefaultProfile) {
    json::Value& profiles = settings["profiles"];
    if (profiles.is_null()) profiles = json::Object();
    if (!profiles.is_object()) return Error(msg::kProfilesNotMapping);
    json::Value& values = profiles.as_object()[std::string(profile)];
    if (values.is_null()) values = json::Object();
    if (!values.is_object()) return Error(msg::ProfileNotMapping(profile));
    target = &values.as_object();
  }
  for (const KeyUpdate& u : updates) (*target)[u.key] = u.value;
  return Status::Ok();
}

std::string EditYAMLLines(std::string_view text, std::string_view profile,
                          const std::vector<KeyUpdate>& updates) {
  Lines lines = SplitLines(text);
  for (const KeyUpdate& u : updates) {
    std::string scalar = YAMLScalar(u.value);
    if (profile == kDefaultProfile) {
      SetKey(lines, 0, lines.size(), 0, u.key, scalar);
    } else {
      SetInProfile(lines, profile, u.key, scalar);
    }
  }
  return JoinLines(lines);
}

// Holds an exclusive flock on a file beside the settings.
class FileLock {
 public:
  explicit FileLock(const std::string& path) : path_(path) {}
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  Status Lock() {
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return fs::OSError("open", path_, errno);
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return fs::OSError("flock", path_, errno);
    }
    return Status::Ok();
  }

 private:
  std::string path_;
  int fd_ = -1;
};

Result<std::string> ReadExisting(const std::string& path) {
  auto text = fs::ReadRegularFile(path, kMaxSettingsFileBytes);
  if (text.ok()) return text;
  const auto* os = text.error().As<fs::OSErrorNumber>();
  if (os != nullptr && os->err == ENOENT) return std::string();
  return text.error();
}

}  // namespace

Result<std::string> EditSettingsText(std::string_view format, std::string_view text,
                                     std::string_view profile, const std::vector<KeyUpdate>& updates) {
  if (!IsYAML(format) && format != "json") return Error(msg::UnwritableFormat(format));
  auto settings = text.empty() ? json::Object() : ParseSettings(format, text);
  if (!settings.ok()) return Error(msg::kParseFailed + settings.error().message());
  json::Object wanted = *settings;
  if (Status st = ApplyUpdates(wanted, profile, updates); !st.ok()) return st.error();
  if (format == "json") {
    auto encoded = json::Encode(json::Value(wanted), json::EncodeOptions{2, false});
    if (!encoded.ok()) return encoded.error();
    return *encoded + "\n";
  }
  std::string edited = EditYAMLLines(text, profile, updates);
  auto reread = ReadYAML(edited);
  if (reread.ok() && json::Value(*reread) == json::Value(wanted)) return edited;
  return EncodeYAML(wanted);
}

Status UpdateSettingsFile(const std::string& path, std::string_view format,
                          std::string_view profile, const std::vector<KeyUpdate>& updates) {
  FileLock lock(path + ".lock");
  if (Status st = lock.Lock(); !st.ok()) return st;
  auto text = ReadExisting(path);
  if (!text.ok()) return text.error();
  auto edited = EditSettingsText(format, *text, profile, updates);
  if (!edited.ok()) return edited.error();
  return fs::WriteFileAtomic(path, *edited, 0600);
}

}  // namespace qelvo::config
