#include "pkg/core/curl_command.h"

#include <vector>

#include "pkg/core/messages.h"

namespace qelvo::core {
namespace {

constexpr std::string_view kSignatureHeader = "Gwx-Authorization";
constexpr std::string_view kRedacted = "<redacted>";

}  // namespace

Result<HttpResponse> CaptureTransport::RoundTrip(const HttpRequest& request, Duration) {
  caught_ = request;
  return Error(messages::kNotSent);
}

std::string shellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string curlCommandLine(const HttpRequest& request, bool showSignature,
                            std::string_view caBundle) {
  bool plainMethod = !request.Method.empty() &&
                     request.Method.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  std::vector<std::string> words = {"curl", "-X", plainMethod ? request.Method : shellQuote(request.Method),
                                    shellQuote(request.Url)};
  for (const auto& [name, values] : request.Headers) {
    for (const auto& value : values) {
      std::string_view shown = name == kSignatureHeader && !showSignature ? kRedacted : value;
      words.push_back("-H");
      words.push_back(shellQuote(name + ": " + std::string(shown)));
    }
  }
  if (request.Body) {
    words.push_back("--data-raw");
    words.push_back(shellQuote(*request.Body));
  }
  if (!caBundle.empty()) {
    words.push_back("--cacert");
    words.push_back(shellQuote(caBundle));
  }
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

}  // namespace qelvo::core
