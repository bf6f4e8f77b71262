// The event recorder: one line per command or HTTP exchange, as text or JSON,
// to the error stream or appended to a log file. Silent when logging is off.
//
// Each line leaves in one write(2); a log file is opened with O_APPEND, so
// processes that share one log file never tear or interleave lines.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "pkg/json/document.h"
#include "pkg/json/value.h"

namespace qelvo::core {

// Severities, on the scale of the level names.
inline constexpr int kLevelDebug = -4;
inline constexpr int kLevelInfo = 0;
inline constexpr int kLevelWarn = 4;
inline constexpr int kLevelError = 8;

class Recorder {
 public:
  // A silent recorder: writes nothing.
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Holders keep a std::shared_ptr<Recorder> that may be null (no recorder
  // yet) and skip the call then.
  bool Enabled() const;
  // Closes the log file, if one was opened; afterwards nothing is written.
  Status Close();

  void RecordCommand(std::string_view product, std::string_view action, std::string_view api_path,
                     std::string_view method, std::string_view output_format,
                     std::chrono::nanoseconds duration, const std::optional<Error>& err);

  // Payload members whose names denote a secret are masked (maskSecrets).
  // The response, which may be a whole answer, is written into the line
  // straight from its document: the line is its one copy.
  void RecordHTTPRequest(std::string_view product, std::string_view action, std::string_view method,
                         std::string_view endpoint, std::string_view path, int status,
                         std::string_view request_id, std::chrono::nanoseconds duration,
                         const std::optional<json::Value>& request_payload,
                         const json::Document* response_payload, const std::optional<Error>& err);

 private:
  friend Result<std::shared_ptr<Recorder>> LogNew(bool, std::string_view, std::string_view,
                                                  std::string_view, bool, bool);

  // response, when given, is written as the value of the "response" field,
  // which fields holds as a null in its place.
  void emit(int severity, std::string_view message, const json::Object& fields,
            const json::Document* response = nullptr);
  void emitJSON(int severity, std::string_view message, const json::Object& fields, const json::Document* response);
  void emitText(int severity, std::string_view message, const json::Object& fields, const json::Document* response);
  // A line that cannot be written (full disk, file-size limit) is dropped;
  // the first such failure is reported on the error stream.
  void writeLine(const std::string& line);
  void warnWriteFailed(int err);

  bool enabled_ = false;
  bool telemetry_ = false;
  int level_ = 0;
  std::string format_;
  bool logRequest_ = false;
  bool logResponse_ = false;
  int writer_ = -1;  // file descriptor: 2, or the log file
  int closer_ = -1;  // the log file, when one was opened
  std::string log_path_;  // its cleaned path
  bool write_failed_ = false;
  bool terminal_ = false;  // the error stream is the writer and a terminal
  mutable std::mutex mu_;
};

// Makes a recorder; level "off" (or empty) gives a silent one.
Result<std::shared_ptr<Recorder>> LogNew(bool telemetry, std::string_view level,
                                         std::string_view log_file, std::string_view format,
                                         bool log_request, bool log_response);

// Building blocks of a line, exposed for tests.

// debug -4, info 0, warn/warning 4, error 8; the name is already trimmed and
// lower-cased.
Result<int> parseLevel(std::string_view name);
// "DEBUG", "INFO", "WARN" or "ERROR".
std::string_view levelName(int severity);
// A field value in a text line.
std::string formatTextValue(const json::Value& value);
// The error's message with the query and fragment of every http(s) URL in it
// removed and the secret-named members of the JSON it quotes (a failed
// answer's body) masked, see maskSecretsInText; "" without an error.
std::string sanitizeError(const std::optional<Error>& err);
// The payload with the value of every member whose name denotes a secret
// (isSecretName: password, adminPass, token, sk, api key, ...) replaced by
// kMaskedValue, at any depth.
json::Value maskSecrets(const json::Value& payload);
inline constexpr char kMaskedValue[] = "******";

// Local time as 2006-01-02T15:04:05.000-0700 (text lines) and as RFC 3339
// with nanoseconds, trailing zeros dropped, Z for UTC (JSON lines).
std::string formatTextTime(std::chrono::system_clock::time_point t);
std::string formatJSONTime(std::chrono::system_clock::time_point t);

}  // namespace qelvo::core
