#include "pkg/core/telemetry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "pkg/base/strings.h"
#include "pkg/base/terminal.h"
#include "pkg/core/secret_name.h"
#include "pkg/json/json.h"

namespace qelvo::core {
namespace {

// The recorder's user-facing texts.
constexpr char kUnsupportedLevelPrefix[] = "不支持的日志级别 ";
constexpr char kUnsupportedLevelSuffix[] = "，可选: off|debug|info|warn|error";
constexpr char kUnsupportedFormatPrefix[] = "不支持的日志格式 ";
constexpr char kUnsupportedFormatSuffix[] = "，可选: json|text";
constexpr char kCreateDirFailed[] = "创建日志目录失败: ";
constexpr char kOpenFileFailed[] = "打开日志文件失败: ";
constexpr char kWarnPrefix[] = "[WARN] ";
constexpr char kWriteFailedPrefix[] = "写入日志失败，之后的日志将丢失: ";

constexpr char kProgram[] = "qelvo-cli";
constexpr char kCommandCompleted[] = "cli command completed";
constexpr char kCommandFailed[] = "cli command failed";
constexpr char kHTTPCompleted[] = "http request completed";
constexpr char kHTTPFailed[] = "http request failed";

// Unicode white space too (U+00A0, U+3000, ...), as the other settings.
std::string TrimLower(std::string_view s) {
  std::string out(TrimSpace(s));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "mkdir /x: permission denied", the platform's wording lower-cased.
Error OSError(std::string_view op, const std::string& path, int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return Error(std::string(op) + " " + path + ": " + text);
}

// Lexically cleaned path: no empty or "." elements, ".." resolved where it
// can be, no trailing separator.
std::string CleanPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string DirOf(const std::string& cleaned) {
  size_t slash = cleaned.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : cleaned.substr(0, slash);
}

// Creates dir and its missing ancestors with the given bits; an existing
// directory is fine, an existing file is not.
Status MkdirAll(const std::string& dir, mode_t mode) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? Status::Ok() : Status(OSError("mkdir", dir, ENOTDIR));
  }
  std::string parent = DirOf(dir);
  if (parent != dir) {
    Status s = MkdirAll(parent, mode);
    if (!s.ok()) return s;
  }
  if (mkdir(dir.c_str(), mode) != 0) {
    int err = errno;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
    return OSError("mkdir", dir, err);
  }
  return Status::Ok();
}

Result<int> OpenLogFile(std::string_view log_file) {
  std::string path = CleanPath(log_file);
  Status dir = MkdirAll(DirOf(path), 0755);
  if (!dir.ok()) return Error::Wrap(kCreateDirFailed + dir.error().message(), dir.error());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    Error cause = OSError("open", path, errno);
    return Error::Wrap(kOpenFileFailed + cause.message(), cause);
  }
  return fd;
}

int64_t WholeMilliseconds(std::chrono::nanoseconds d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

struct LocalTime {
  std::tm tm;
  long nanos;
};

LocalTime ToLocal(std::chrono::system_clock::time_point t) {
  auto since = t.time_since_epoch();
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  LocalTime local{};
  std::time_t tt = static_cast<std::time_t>(seconds.count());
  localtime_r(&tt, &local.tm);
  local.nanos = static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
  return local;
}

std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pattern, ...) {
  char buf[128];
  va_list args;
  va_start(args, pattern);
  int n = std::vsnprintf(buf, sizeof buf, pattern, args);
  va_end(args);
  return std::string(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

std::string DateTime(const std::tm& tm) {
  return Format("%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// --- URL cleaning for error texts ---

bool IsAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool InURL(char c) {
  return c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != '"';
}

// Bytes a URL path keeps unescaped.
bool PathKeeps(unsigned char c) {
  if (IsAlnum(c)) return true;
  return std::strchr("-_.~$&+,/:;=@", c) != nullptr && c != '\0';
}

// Bytes a host keeps unescaped.
bool HostKeeps(unsigned char c) {
  if (IsAlnum(c)) return true;
  return std::strchr("-_.~!$&'()*+,;=:[]<>\"", c) != nullptr && c != '\0';
}

std::string Escape(std::string_view s, bool (*keeps)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (keeps(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Decodes %XX escapes; nullopt when one is malformed.
std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    if (!IsHex(s[i + 1]) || !IsHex(s[i + 2])) return std::nullopt;
    out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
    i += 2;
  }
  return out;
}

// A raw path that may be written as it stands.
bool ValidEncodedPath(std::string_view s) {
  for (unsigned char c : s) {
    if (!PathKeeps(c) && std::strchr("!'()*[]%", c) == nullptr) return false;
  }
  return true;
}

bool ValidPort(std::string_view colon_port) {
  if (colon_port.empty()) return true;
  if (colon_port[0] != ':') return false;
  for (char c : colon_port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Host with optional port: bracketed IPv6 or a name whose ASCII bytes are
// host characters; %-escapes only for non-ASCII bytes (or %25).
std::optional<std::string> CleanHost(std::string_view host) {
  std::string_view port;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.rfind(']');
    if (close == std::string_view::npos || !ValidPort(host.substr(close + 1))) return std::nullopt;
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!ValidPort(host.substr(colon))) return std::nullopt;
  }
  for (size_t i = 0; i < host.size(); ++i) {
    unsigned char c = host[i];
    if (c == '%') {
      if (i + 2 >= host.size() || !IsHex(host[i + 1]) || !IsHex(host[i + 2])) return std::nullopt;
      if (HexValue(host[i + 1]) < 8 && host.substr(i, 3) != "%25") return std::nullopt;
    } else if (c < 0x80 && !HostKeeps(c)) {
      return std::nullopt;
    }
  }
  auto unescaped = Unescape(host);
  if (!unescaped) return std::nullopt;
  return Escape(*unescaped, HostKeeps);
}

bool ValidUserinfo(std::string_view s) {
  for (unsigned char c : s) {
    if (!IsAlnum(c) && std::strchr("-._:~!$&'()*+,;=%@", c) == nullptr) return false;
  }
  return true;
}

// The URL in its standard form without query and fragment; a password in
// it is masked. nullopt when it does not parse.
std::optional<std::string> StandardForm(std::string_view url) {
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  }
  size_t scheme_end = url.find("://");
  std::string_view scheme = url.substr(0, scheme_end);
  std::string_view rest = url.substr(scheme_end + 3);
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!Unescape(rest.substr(hash + 1))) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  bool force_query = false;
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    force_query = q + 1 == rest.size();
    rest = rest.substr(0, q);
  }
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  std::string user;
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    if (!ValidUserinfo(userinfo) || !Unescape(userinfo)) return std::nullopt;
    size_t colon = userinfo.find(':');
    user = std::string(userinfo.substr(0, colon)) + (colon == std::string_view::npos ? "" : ":xxxxx");
    user += '@';
    authority = authority.substr(at + 1);
  }
  auto host = CleanHost(authority);
  auto unescaped_path = Unescape(path);
  if (!host || !unescaped_path) return std::nullopt;
  std::string out = std::string(scheme) + ":";
  if (!host->empty() || !path.empty() || !user.empty()) out += "//" + user + *host;
  out += ValidEncodedPath(path) ? std::string(path) : Escape(*unescaped_path, PathKeeps);
  if (force_query) out += '?';
  return out;
}

// Start of a URL at s[i]: "http", an optional "s", "://", and at least one
// URL character. Returns the length of the whole URL, 0 when none starts.
size_t URLLength(std::string_view s, size_t i) {
  if (s.substr(i, 4) != "http") return 0;
  size_t j = i + 4;
  if (s.substr(j, 4) == "s://") {
    j += 4;
  } else if (s.substr(j, 3) == "://") {
    j += 3;
  } else {
    return 0;
  }
  size_t end = j;
  while (end < s.size() && InURL(s[end])) ++end;
  return end > j ? end - i : 0;
}

}  // namespace

Result<int> parseLevel(std::string_view name) {
  if (name == "debug") return kLevelDebug;
  if (name == "info") return kLevelInfo;
  if (name == "warn" || name == "warning") return kLevelWarn;
  if (name == "error") return kLevelError;
  return Error(kUnsupportedLevelPrefix + Quote(name) + kUnsupportedLevelSuffix);
}

std::string_view levelName(int severity) {
  if (severity >= kLevelError) return "ERROR";
  if (severity >= kLevelWarn) return "WARN";
  if (severity <= kLevelDebug) return "DEBUG";
  return "INFO";
}

Result<std::shared_ptr<Recorder>> LogNew(bool telemetry, std::string_view level,
                                         std::string_view log_file, std::string_view format,
                                         bool log_request, bool log_response) {
  std::string level_name = TrimLower(level);
  if (level_name.empty() || level_name == "off") return std::make_shared<Recorder>();
  auto severity = parseLevel(level_name);
  if (!severity.ok()) return severity.error();
  std::string format_name = TrimLower(format);
  if (format_name.empty()) format_name = "text";
  if (format_name != "json" && format_name != "text") {
    return Error(kUnsupportedFormatPrefix + Quote(format) + kUnsupportedFormatSuffix);
  }
  auto recorder = std::make_shared<Recorder>();
  if (!log_file.empty()) {
    auto fd = OpenLogFile(log_file);
    if (!fd.ok()) return fd.error();
    recorder->writer_ = recorder->closer_ = *fd;
    recorder->log_path_ = CleanPath(log_file);
  } else {
    recorder->writer_ = STDERR_FILENO;
    recorder->terminal_ = isatty(STDERR_FILENO) == 1;
  }
  recorder->enabled_ = true;
  recorder->telemetry_ = telemetry;
  recorder->level_ = *severity;
  recorder->format_ = std::move(format_name);
  recorder->logRequest_ = log_request;
  recorder->logResponse_ = log_response;
  return recorder;
}

Recorder::~Recorder() {
  if (closer_ >= 0) close(closer_);
}

bool Recorder::Enabled() const {
  std::lock_guard<std::mutex> lock(mu_);
  return enabled_ && writer_ >= 0;
}

Status Recorder::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (closer_ < 0) return Status::Ok();
  int fd = closer_;
  closer_ = writer_ = -1;
  if (close(fd) != 0) return OSError("close", "log file", errno);
  return Status::Ok();
}

void Recorder::RecordCommand(std::string_view product, std::string_view action,
                             std::string_view api_path, std::string_view method,
                             std::string_view output_format, std::chrono::nanoseconds duration,
                             const std::optional<Error>& err) {
  if (!Enabled() || !telemetry_) return;
  json::Object fields{
      {"event", json::Value("cli_command")},
      {"product", json::Value(product)},
      {"action", json::Value(action)},
      {"api_path", json::Value(api_path)},
      {"method", json::Value(method)},
      {"output", json::Value(output_format)},
      {"duration_ms", json::Value(WholeMilliseconds(duration))},
  };
  if (err) {
    fields["status"] = json::Value("error");
    fields["error"] = json::Value(sanitizeError(err));
    emit(kLevelError, kCommandFailed, fields);
    return;
  }
  fields["status"] = json::Value("success");
  emit(kLevelInfo, kCommandCompleted, fields);
}

void Recorder::RecordHTTPRequest(std::string_view product, std::string_view action,
                                 std::string_view method, std::string_view endpoint,
                                 std::string_view path, int status, std::string_view request_id,
                                 std::chrono::nanoseconds duration,
                                 const std::optional<json::Value>& request_payload,
                                 const std::optional<json::Value>& response_payload,
                                 const std::optional<Error>& err) {
  if (!Enabled()) return;
  json::Object fields{
      {"event", json::Value("http_request")},
      {"product", json::Value(product)},
      {"action", json::Value(action)},
      {"method", json::Value(method)},
      {"endpoint", json::Value(endpoint)},
      {"path", json::Value(path)},
      {"request_id", json::Value(request_id)},
      {"status_code", json::Value(status > 0 ? std::to_string(status) : "unknown")},
      {"duration_ms", json::Value(WholeMilliseconds(duration))},
  };
  if (logRequest_ && request_payload) fields["request"] = maskSecrets(*request_payload);
  if (logResponse_ && response_payload) fields["response"] = maskSecrets(*response_payload);
  if (err) {
    fields["error"] = json::Value(sanitizeError(err));
    emit(kLevelError, kHTTPFailed, fields);
    return;
  }
  emit(kLevelInfo, kHTTPCompleted, fields);
}

void Recorder::emit(int severity, std::string_view message, const json::Object& fields) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!enabled_ || writer_ < 0 || severity < level_) return;
  if (format_ == "json") {
    emitJSON(severity, message, fields);
  } else {
    emitText(severity, message, fields);
  }
}

void Recorder::emitJSON(int severity, std::string_view message, const json::Object& fields) {
  json::Object line = fields;
  line["time"] = json::Value(formatJSONTime(std::chrono::system_clock::now()));
  line["level"] = json::Value(levelName(severity));
  line["msg"] = json::Value(message);
  auto text = json::Encode(json::Value(std::move(line)));
  if (!text.ok()) return;
  writeLine(*text + "\n");
}

void Recorder::emitText(int severity, std::string_view message, const json::Object& fields) {
  std::string line = formatTextTime(std::chrono::system_clock::now());
  line += " [";
  line += levelName(severity);
  line += "]  ";
  line += kProgram;
  line += ": ";
  line += message;
  if (!fields.empty()) line += ':';
  for (const auto& [name, value] : fields) {
    line += ' ';
    line += name;
    line += '=';
    line += formatTextValue(value);
  }
  writeLine(line + "\n");
}

void Recorder::writeLine(const std::string& line) {
  // Payloads come from the server; a terminal must not obey what they hold.
  std::string escaped = terminal_ ? EscapeControls(line) : std::string();
  std::string_view rest = terminal_ ? escaped : line;
  while (!rest.empty()) {
    ssize_t n = write(writer_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      warnWriteFailed(n < 0 ? errno : ENOSPC);
      return;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

// The log is a side channel: a full disk or a file-size limit must not
// change what the command prints or how it ends, but the user should know
// that lines are missing. Once per process is enough.
void Recorder::warnWriteFailed(int err) {
  // With the error stream as the log there is nowhere left to tell.
  if (write_failed_ || closer_ < 0) return;
  write_failed_ = true;
  std::string warning = kWarnPrefix;
  warning += kWriteFailedPrefix;
  warning += OSError("write", log_path_, err).message();
  warning += '\n';
  ssize_t ignored = write(STDERR_FILENO, warning.data(), warning.size());
  (void)ignored;
}

std::string formatTextValue(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::kNull: return "null";
    case json::Kind::kBool: return value.as_bool() ? "true" : "false";
    case json::Kind::kInt: return std::to_string(value.as_int());
    case json::Kind::kDouble: return json::FormatDoublePlain(value.as_double());
    case json::Kind::kString: {
      const std::string& s = value.as_string();
      if (s.empty()) return "\"\"";
      if (s.find_first_of(" \t\r\n\"") == std::string::npos) return s;
      return Quote(s);
    }
    default: {
      auto text = json::Encode(value);
      return Quote(text.ok() ? *text : json::DefaultText(value));
    }
  }
}

std::string sanitizeError(const std::optional<Error>& err) {
  if (!err) return "";
  const std::string& message = err->message();
  std::string out;
  for (size_t i = 0; i < message.size();) {
    size_t len = URLLength(message, i);
    if (len == 0) {
      out += message[i++];
      continue;
    }
    std::string_view url = std::string_view(message).substr(i, len);
    if (auto standard = StandardForm(url)) {
      out += *standard;
    } else {
      // Unparsable, but its query may still hold parameters: cut it anyway.
      out += url.substr(0, url.find_first_of("?#"));
    }
    i += len;
  }
  return out;
}

json::Value maskSecrets(const json::Value& payload) {
  if (payload.is_array()) {
    json::Array items;
    items.reserve(payload.as_array().size());
    for (const json::Value& item : payload.as_array()) items.push_back(maskSecrets(item));
    return json::Value(std::move(items));
  }
  if (!payload.is_object()) return payload;
  json::Object members;
  for (const auto& [name, value] : payload.as_object()) {
    members.emplace(name, isSecretName(name) ? json::Value(kMaskedValue) : maskSecrets(value));
  }
  return json::Value(std::move(members));
}

std::string formatTextTime(std::chrono::system_clock::time_point t) {
  LocalTime local = ToLocal(t);
  long offset = local.tm.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  offset = offset < 0 ? -offset : offset;
  return DateTime(local.tm) + Format(".%03ld%c%02ld%02ld", local.nanos / 1000000, sign,
                                     offset / 60, offset % 60);
}

std::string formatJSONTime(std::chrono::system_clock::time_point t) {
  LocalTime local = ToLocal(t);
  std::string out = DateTime(local.tm);
  if (local.nanos != 0) {
    std::string fraction = Format("%09ld", local.nanos);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += "." + fraction;
  }
  long offset = local.tm.tm_gmtoff / 60;
  if (offset == 0) return out + "Z";
  char sign = offset < 0 ? '-' : '+';
  offset = offset < 0 ? -offset : offset;
  return out + Format("%c%02ld:%02ld", sign, offset / 60, offset % 60);
}

}  // namespace qelvo::core
