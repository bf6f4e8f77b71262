// Every message the request core returns, in one place. They are English;
// the command shell wraps them in its own Chinese messages.
#pragma once

#include <string>
#include <string_view>

#include "pkg/base/strings.h"

namespace qelvo::core::messages {

inline std::string AlreadyRegistered(std::string_view name) {
  return "endpoint [" + std::string(name) + "] already registered";
}
inline constexpr std::string_view kRegistryNil = "endpoint registry is nil";
inline std::string NoEndpoint(std::string_view name) {
  return "no endpoint registered for name: " + std::string(name);
}

inline std::string MarshalBody(std::string_view cause) {
  return "failed to marshal request body to JSON: " + std::string(cause);
}
inline std::string InvalidMethod(std::string_view method) {
  return "net/http: invalid method " + Quote(method);
}
inline std::string ControlCharInURL(std::string_view url) {
  return "parse " + Quote(url) + ": net/url: invalid control character in URL";
}
inline std::string InvalidHeaderName(std::string_view name) {
  return "net/http: invalid header field name " + Quote(name);
}
inline std::string InvalidHeaderValue(std::string_view name) {
  return "net/http: invalid header field value for " + Quote(name);
}
inline constexpr std::string_view kRandomFailed = "failed to read random bytes for the request id";

// The text of an answer that is not a success.
inline std::string StatusBody(int status, std::string_view body) {
  return "status(" + std::to_string(status) + ") body: " + std::string(body);
}

// Heads the retry loop's list of every attempt's error ("#1: ...").
inline constexpr std::string_view kAllAttemptsFail = "All attempts fail:";

inline constexpr std::string_view kCanceled = "context canceled";
inline constexpr char kNotSent[] = "dry run: the request was not sent";
inline constexpr std::string_view kDeadlineExceeded = "context deadline exceeded";

// A transport failure names the method and the URL, as in Get "https://...": cause.
inline std::string TransportError(std::string_view method, std::string_view url,
                                  std::string_view cause) {
  std::string op(method);
  for (size_t i = 0; i < op.size(); ++i) {
    char c = op[i];
    if (i == 0 && c >= 'a' && c <= 'z') op[i] = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') op[i] = static_cast<char>(c - 'A' + 'a');
  }
  return op + " " + Quote(url) + ": " + std::string(cause);
}

inline std::string RedirectRefused(std::string_view location) {
  return "redirect to " + Quote(location) + " refused: only redirects to the same https host and port are followed";
}
inline constexpr std::string_view kTlsHandshakeTimeout = "net/http: TLS handshake timeout";
inline std::string HeaderTooLong(long limit) {
  return "a response header is longer than libcurl's limit of " + std::to_string(limit) + " bytes";
}
inline std::string AnswerTooLarge(unsigned long long limit) {
  return "the answer is larger than " + std::to_string(limit) +
         " bytes, the limit that QELVO_MAX_ANSWER_BYTES sets";
}
inline std::string InvalidAnswerLimit(std::string_view value) {
  return "QELVO_MAX_ANSWER_BYTES=" + Quote(value) + " is not a positive whole number of bytes";
}

inline std::string CannotUnmarshal(std::string_view kind, std::string_view into) {
  return "json: cannot unmarshal " + std::string(kind) + " into " + std::string(into);
}


inline std::string LoadCurl(std::string_view cause) {
  return "failed to load libcurl: " + std::string(cause);
}
inline std::string LoadCrypto(std::string_view cause) {
  return "failed to load libcrypto: " + std::string(cause);
}
inline std::string UndefinedSymbol(std::string_view symbol) {
  return "undefined symbol " + std::string(symbol);
}
inline std::string CurlSetup(std::string_view cause) {
  return "libcurl setup failed: " + std::string(cause);
}

}  // namespace qelvo::core::messages
