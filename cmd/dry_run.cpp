#include "cmd/dry_run.h"

#include <vector>

#include "cmd/workflow_messages.h"

namespace qelvo::cmd {
namespace {

constexpr std::string_view kSignatureHeader = "Gwx-Authorization";
constexpr std::string_view kRedacted = "<redacted>";

}  // namespace

Result<core::HttpResponse> CaptureTransport::RoundTrip(const core::HttpRequest& request, core::Duration) {
  caught_ = request;
  return Error(msg::kDryRunNotSent);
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

std::string curlCommandLine(const core::HttpRequest& request, bool showSignature,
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

}  // namespace qelvo::cmd
