/*
 * Builds the recorder's log lines and writes them. LogNew checks the level and format, then opens
 * the log file or falls back to the error stream, and fills in the Recorder. RecordCommand and
 * RecordHTTPRequest gather fields into a json::Object and hand it to emit, which holds the mutex
 * and picks the JSON or text form. Secrets are masked before they reach a line: request payloads
 * by maskSecrets, error messages by sanitizeError, and the response document while it is encoded
 * through the shared Secrets mask. writeLine loops over write, escapes control bytes for a
 * terminal and warns once when a write fails.
 */
#include "pkg/core/telemetry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "pkg/base/strings.h"
#include "pkg/base/terminal.h"
#include "pkg/core/error_url.h"
#include "pkg/core/secret_name.h"
#include "pkg/core/secret_text.h"
#include "pkg/fs/os_error.h"
#include "pkg/fs/path.h"
#include "pkg/json/json.h"

namespace qelvo::core {
namespace {

using fs::CleanPath;
using fs::DirOf;
using fs::MkdirAll;
using fs::OSError;

// The recorder's user-facing texts.
constexpr char kUnsupportedLevelPrefix[] = "不支持的日志级别 ";
// parseLevel quotes the rejected name between the level prefix and this suffix, which lists the
// choices; off is handled by LogNew before parseLevel runs.
constexpr char kUnsupportedLevelSuffix[] = "，可选: off|debug|info|warn|error";
constexpr char kUnsupportedFormatPrefix[] = "不支持的日志格式 ";
constexpr char kUnsupportedFormatSuffix[] = "，可选: json|text";
// OpenLogFile puts these before the cause's message and wraps the cause itself.
constexpr char kCreateDirFailed[] = "创建日志目录失败: ";
constexpr char kOpenFileFailed[] = "打开日志文件失败: ";
// warnWriteFailed joins these two prefixes in front of the OS error for the log path.
constexpr char kWarnPrefix[] = "[WARN] ";
constexpr char kWriteFailedPrefix[] = "写入日志失败，之后的日志将丢失: ";

constexpr char kProgram[] = "qelvo-cli";
// Event messages; the failed forms are emitted at kLevelError and the completed forms at
// kLevelInfo.
constexpr char kCommandCompleted[] = "cli command completed";
constexpr char kCommandFailed[] = "cli command failed";
constexpr char kHTTPCompleted[] = "http request completed";
constexpr char kHTTPFailed[] = "http request failed";

// Unicode white space too (U+00A0, U+3000, ...), as the other settings.
std::string TrimLower(std::string_view s) {
  // Only ASCII letters are lowered, so other bytes, multi-byte UTF-8 included, pass through
  // unchanged.
  std::string out(TrimSpace(s));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Result<int> OpenLogFile(std::string_view log_file) {
  std::string path = CleanPath(log_file);
  // The directory comes first because O_CREAT creates the file but not its parents; the file gets
  // mode 0600 because it may hold request and response payloads.
  Status dir = MkdirAll(DirOf(path), 0755);
  if (!dir.ok()) return Error::Wrap(kCreateDirFailed + dir.error().message(), dir.error());
  // O_APPEND places each write at the file's current end even while other processes append;
  // O_CLOEXEC keeps the descriptor out of child programs.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    Error cause = OSError("open", path, errno);
    return Error::Wrap(kOpenFileFailed + cause.message(), cause);
  }
  // The caller owns fd; LogNew stores it as both writer_ and closer_, so Close or the destructor
  // releases it.
  return fd;
}

int64_t WholeMilliseconds(std::chrono::nanoseconds d) {
  // duration_cast truncates toward zero, so 1.9 ms is logged as 1.
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

struct LocalTime {
  std::tm tm;
  long nanos;
};

LocalTime ToLocal(std::chrono::system_clock::time_point t) {
  auto since = t.time_since_epoch();
  // floor rather than truncation keeps the fraction non-negative before the epoch: -0.3 s becomes
  // -1 s plus 700000000 ns.
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  LocalTime local{};
  std::time_t tt = static_cast<std::time_t>(seconds.count());
  // localtime_r does not share a static buffer between threads; it also fills tm_gmtoff, which
  // both time formats use for the zone offset.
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
  // vsnprintf returns the length the full text would have had, so a result of 128 or more is
  // clipped to the 127 bytes in buf, and a negative result gives an empty string.
  return std::string(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

std::string DateTime(const std::tm& tm) {
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections; the fraction and the offset
  // are added by the callers.
  return Format("%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
}

constexpr char kResponseField[] = "response";

const json::MemberMask& Secrets() {
  // Built on first use and shared by both response encoders; during encoding it replaces each
  // secret-named member's value with kMaskedValue.
  static const json::MemberMask mask{isSecretName, kMaskedValue};
  return mask;
}

// Room for the line with its response, asked for before the line grows:
// growing by doubling would hold the old and the new line at once. Room
// never written costs no memory; blanks, quotes and escapes seldom double
// an answer.
void ReserveForResponse(const json::Document* response, std::string* line) {
  if (response == nullptr) return;
  size_t size = response->text_size();
  // When text_size is 0 and the root is a string, that string's length is used instead.
  if (size == 0 && response->root().kind() == json::Kind::kString) size = response->root().as_string().size();
  // Example: a 10000-byte answer on a 100-byte line reserves 100 + 20000 + 4096 bytes.
  line->reserve(line->size() + 2 * size + 4096);
}

// The compact JSON of the masked response appended to line.
void AppendResponseJSON(const json::Document& response, std::string* line) {
  (void)json::EncodeTo(response.root(), json::EncodeOptions(), Secrets(), [line](std::string_view chunk) {
    // Chunks go straight onto the line, so the masked response never exists as a separate string;
    // this callback never fails, and EncodeTo's result is discarded.
    line->append(chunk);
    return Status::Ok();
  });
}

// formatTextValue's form of the masked response appended to line: a
// container as its quoted JSON, quoted chunk by chunk (chunks end between
// values, never inside a character).
void AppendResponseText(const json::Document& response, std::string* line) {
  json::Document::Ref root = response.root();
  // Scalars get the same form as any other field value; only containers become one quoted JSON
  // string.
  if (!root.is_array() && !root.is_object()) {
    *line += formatTextValue(root.ToValue());
    return;
  }
  *line += '"';
  (void)json::EncodeTo(root, json::EncodeOptions(), Secrets(), [line](std::string_view chunk) {
    std::string quoted = Quote(chunk);
    // Quote adds a quote at each end; taking from offset 1 for size-2 bytes drops them, so the
    // chunks' escaped bodies join inside the single pair of quotes written around the loop.
    line->append(quoted, 1, quoted.size() - 2);
    return Status::Ok();
  });
  *line += '"';
}

// The compact JSON of one object holding the members of both, those of own
// where both have a name, written without copying either: a line's
// payloads may hold a whole answer.
Result<std::string> EncodeMerged(const json::Object& fields, const json::Object& own,
                                 const json::Document* response) {
  // The line starts as the brace alone, so out.size() > 1 means a member was already written and a
  // comma is needed.
  std::string out = "{";
  ReserveForResponse(response, &out);
  auto member = [&out, response](const std::string& name, const json::Value& value) -> Status {
    if (out.size() > 1) out += ',';
    // Names are encoded as JSON strings, so quotes and control bytes in a name are escaped.
    out += *json::Encode(json::Value(name));
    out += ':';
    // The null that fields holds under this name is never encoded; the document takes its place.
    if (response != nullptr && name == kResponseField) {
      AppendResponseJSON(*response, &out);
      return Status::Ok();
    }
    auto encoded = json::Encode(value);
    // A value that fails to encode ends the whole merge, and emitJSON then drops the line.
    if (!encoded.ok()) return encoded.error();
    out += *encoded;
    return Status::Ok();
  };
  auto f = fields.begin();
  auto o = own.begin();
  while (f != fields.end() || o != own.end()) {
    // A merge over two name-ordered objects, which both must iterate in ascending name order:
    // own's member goes first when its name is not greater. Example: fields {duration_ms, level}
    // and own {level, msg, time} give duration_ms, then own's level, msg and time.
    bool take_own = f == fields.end() || (o != own.end() && o->first <= f->first);
    // On equal names the field's entry is skipped, so own's value is the one written.
    if (take_own && f != fields.end() && o->first == f->first) ++f;
    // next refers to whichever iterator supplied this member, so the increment below advances only
    // that one.
    auto& next = take_own ? o : f;
    Status st = member(next->first, next->second);
    if (!st.ok()) return st.error();
    ++next;
  }
  out += '}';
  return out;
}

}  // namespace

Result<int> parseLevel(std::string_view name) {
  // Only exact lower-case names match; the caller trims and lowers first.
  if (name == "debug") return kLevelDebug;
  if (name == "info") return kLevelInfo;
  if (name == "warn" || name == "warning") return kLevelWarn;
  if (name == "error") return kLevelError;
  return Error(kUnsupportedLevelPrefix + Quote(name) + kUnsupportedLevelSuffix);
}

std::string_view levelName(int severity) {
  // Values between the named ones: 5 gives WARN, 9 gives ERROR, -1 and 3 give INFO, -5 gives
  // DEBUG.
  if (severity >= kLevelError) return "ERROR";
  if (severity >= kLevelWarn) return "WARN";
  if (severity <= kLevelDebug) return "DEBUG";
  return "INFO";
}

Result<std::shared_ptr<Recorder>> LogNew(bool telemetry, std::string_view level,
                                         std::string_view log_file, std::string_view format,
                                         bool log_request, bool log_response) {
  std::string level_name = TrimLower(level);
  // Empty or off gives a recorder with enabled_ false and writer_ -1, so Enabled() is false and
  // emit returns at once.
  if (level_name.empty() || level_name == "off") return std::make_shared<Recorder>();
  auto severity = parseLevel(level_name);
  if (!severity.ok()) return severity.error();
  std::string format_name = TrimLower(format);
  if (format_name.empty()) format_name = "text";
  if (format_name != "json" && format_name != "text") {
    // The message quotes the format as given, before trimming and lowering.
    return Error(kUnsupportedFormatPrefix + Quote(format) + kUnsupportedFormatSuffix);
  }
  auto recorder = std::make_shared<Recorder>();
  if (!log_file.empty()) {
    auto fd = OpenLogFile(log_file);
    if (!fd.ok()) return fd.error();
    // writer_ is where lines go; closer_ marks that this recorder owns the descriptor and must
    // close it.
    recorder->writer_ = recorder->closer_ = *fd;
    // Kept only for the text of the write-failure warning.
    recorder->log_path_ = CleanPath(log_file);
  } else {
    recorder->writer_ = STDERR_FILENO;
    // Terminal detection applies only to the error stream; lines written to a log file are left
    // unescaped.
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
  // Standard error is never closed here, because closer_ stays -1 when it is the writer.
  if (closer_ >= 0) close(closer_);
}

bool Recorder::Enabled() const {
  // Locked because Close may reset writer_ from another thread.
  std::lock_guard<std::mutex> lock(mu_);
  return enabled_ && writer_ >= 0;
}

Status Recorder::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (closer_ < 0) return Status::Ok();
  int fd = closer_;
  // Both are reset before close, so even if close fails nothing more is written and a second Close
  // returns Ok.
  closer_ = writer_ = -1;
  if (close(fd) != 0) return OSError("close", "log file", errno);
  return Status::Ok();
}

void Recorder::RecordCommand(std::string_view product, std::string_view action,
                             std::string_view api_path, std::string_view method,
                             std::string_view output_format, std::chrono::nanoseconds duration,
                             const std::optional<Error>& err) {
  // Command events need telemetry as well as an enabled recorder; HTTP events need only the
  // latter.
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
    // The message is masked and its URL queries are cut before it enters the line.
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
                                 const json::Document* response_payload, const std::optional<Error>& err) {
  if (!Enabled()) return;
  // status_code is always a string: 404 becomes "404", and 0 or a negative status becomes
  // "unknown".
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
  // The request is rebuilt with its secrets masked; the response is not copied at all.
  if (logRequest_ && request_payload) fields["request"] = maskSecrets(*request_payload);
  const json::Document* response = logResponse_ ? response_payload : nullptr;
  // The null keeps the response's name in order among the fields, and both emitters write the
  // document in its place.
  if (response != nullptr) fields[kResponseField] = json::Value();
  if (err) {
    fields["error"] = json::Value(sanitizeError(err));
    emit(kLevelError, kHTTPFailed, fields, response);
    return;
  }
  emit(kLevelInfo, kHTTPCompleted, fields, response);
}

void Recorder::emit(int severity, std::string_view message, const json::Object& fields,
                    const json::Document* response) {
  std::lock_guard<std::mutex> lock(mu_);
  // Checked again under the lock, since Close may have run after Enabled; events below the
  // configured level are dropped here, after their fields were built.
  if (!enabled_ || writer_ < 0 || severity < level_) return;
  if (format_ == "json") {
    emitJSON(severity, message, fields, response);
  } else {
    emitText(severity, message, fields, response);
  }
}

void Recorder::emitJSON(int severity, std::string_view message, const json::Object& fields,
                        const json::Document* response) {
  // own's members override fields with the same name, so time, level and msg cannot come from the
  // fields.
  json::Object own{
      {"time", json::Value(formatJSONTime(std::chrono::system_clock::now()))},
      {"level", json::Value(levelName(severity))},
      {"msg", json::Value(message)},
  };
  auto text = EncodeMerged(fields, own, response);
  // A field that fails to encode drops the whole line without any report.
  if (!text.ok()) return;
  text->push_back('\n');
  writeLine(*text);
}

void Recorder::emitText(int severity, std::string_view message, const json::Object& fields,
                        const json::Document* response) {
  std::string line = formatTextTime(std::chrono::system_clock::now());
  // Room is reserved once the short time prefix is in, before the line grows with fields.
  ReserveForResponse(response, &line);
  line += " [";
  line += levelName(severity);
  // Two spaces follow the level; then come the program and the message, and the fields follow as
  // name=value pairs, each after a single space.
  line += "]  ";
  line += kProgram;
  line += ": ";
  line += message;
  if (!fields.empty()) line += ':';
  for (const auto& [name, value] : fields) {
    line += ' ';
    line += name;
    line += '=';
    if (response != nullptr && name == kResponseField) {
      AppendResponseText(*response, &line);
    } else {
      line += formatTextValue(value);
    }
  }
  line += '\n';
  writeLine(line);
}

void Recorder::writeLine(const std::string& line) {
  // Payloads come from the server; a terminal must not obey what they hold.
  std::string escaped = terminal_ ? EscapeControls(line) : std::string();
  // Without a terminal no escaped copy is made and the original line is written.
  std::string_view rest = terminal_ ? escaped : line;
  while (!rest.empty()) {
    // write may accept fewer bytes than asked; the loop sends the rest.
    ssize_t n = write(writer_, rest.data(), rest.size());
    // A write interrupted by a signal before writing anything is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write returning 0 sets no errno, so it is reported as ENOSPC.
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
  // Set before the warning is written, so there is only ever one attempt; emit holds mu_ through
  // writeLine, which guards the flag.
  write_failed_ = true;
  std::string warning = kWarnPrefix;
  warning += kWriteFailedPrefix;
  warning += OSError("write", log_path_, err).message();
  warning += '\n';
  // A failed warning is ignored, since nothing is left to report it to.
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
      // A string with no blank or quote is written bare: abc stays abc, a b is quoted, and an
      // empty string shows as two quotes so the field still visibly has a value.
      if (s.find_first_of(" \t\r\n\"") == std::string::npos) return s;
      return Quote(s);
    }
    default: {
      auto text = json::Encode(value);
      // Containers are written as quoted JSON; if encoding fails, DefaultText's form is quoted
      // instead.
      return Quote(text.ok() ? *text : json::DefaultText(value));
    }
  }
}

std::string sanitizeError(const std::optional<Error>& err) {
  if (!err) return "";
  // A failed answer's body travels in the message.
  const std::string message = maskSecretsInText(err->message());
  std::string out;
  for (size_t i = 0; i < message.size();) {
    // A result of 0 means no URL starts at i, and that byte is copied alone; otherwise the whole
    // URL span is handled at once.
    size_t len = URLLength(message, i);
    if (len == 0) {
      out += message[i++];
      continue;
    }
    std::string_view url = std::string_view(message).substr(i, len);
    // StandardForm's result replaces the URL; per the test, the query is gone from that form.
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
    // Arrays are rebuilt item by item, so secrets inside array elements are masked too; scalars
    // come back unchanged.
    for (const json::Value& item : payload.as_array()) items.push_back(maskSecrets(item));
    return json::Value(std::move(items));
  }
  if (!payload.is_object()) return payload;
  json::Object members;
  for (const auto& [name, value] : payload.as_object()) {
    // A secret member's whole value is replaced and never walked: {"credential":{"password":"p"}}
    // becomes {"credential":"******"}.
    members.emplace(name, isSecretName(name) ? json::Value(kMaskedValue) : maskSecrets(value));
  }
  return json::Value(std::move(members));
}

std::string formatTextTime(std::chrono::system_clock::time_point t) {
  LocalTime local = ToLocal(t);
  // tm_gmtoff is in seconds east of UTC, and dividing by 60 gives minutes: 28800 gives 480 and
  // +0800, -12600 gives -210 and -0330.
  long offset = local.tm.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  offset = offset < 0 ? -offset : offset;
  // Dividing by 1000000 truncates to milliseconds: 123999999 ns prints as .123.
  return DateTime(local.tm) + Format(".%03ld%c%02ld%02ld", local.nanos / 1000000, sign,
                                     offset / 60, offset % 60);
}

std::string formatJSONTime(std::chrono::system_clock::time_point t) {
  LocalTime local = ToLocal(t);
  std::string out = DateTime(local.tm);
  if (local.nanos != 0) {
    std::string fraction = Format("%09ld", local.nanos);
    // Trailing zeros are dropped, so 120000000 ns gives .12; a zero fraction is left out entirely
    // by the check above.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += "." + fraction;
  }
  long offset = local.tm.tm_gmtoff / 60;
  // An offset of zero gives Z; any other offset carries a colon, as in +08:00.
  if (offset == 0) return out + "Z";
  char sign = offset < 0 ? '-' : '+';
  offset = offset < 0 ? -offset : offset;
  return out + Format("%c%02ld:%02ld", sign, offset / 60, offset % 60);
}

}  // namespace qelvo::core
