#include "sandbox/testing/test_https.h"

namespace qelvo::sandbox::testing {
namespace {

size_t OnBody(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

size_t OnHeader(char* data, size_t size, size_t n, void* out) {
  std::string line(data, size * n);
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of("\r\n") + 1);
    static_cast<Headers*>(out)->emplace(line.substr(0, colon), value);
  }
  return size * n;
}

}  // namespace

HttpsSession::HttpsSession(int port, std::string ca_file) : port_(port), ca_file_(std::move(ca_file)) {
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)init;
  curl_ = curl_easy_init();
}

HttpsSession::~HttpsSession() { curl_easy_cleanup(curl_); }

HttpsAnswer SendHttps(int port, const std::string& ca_file, const HttpRequest& request) {
  return HttpsSession(port, ca_file).Send(request);
}

HttpsAnswer HttpsSession::Send(const HttpRequest& request) {
  std::string host(request.Header("Host"));
  std::string url = "https://" + host + ":" + std::to_string(port_) + request.target;
  std::string resolve_entry = host + ":" + std::to_string(port_) + ":127.0.0.1";

  CURL* curl = curl_;
  curl_easy_reset(curl);
  curl_slist* resolve = curl_slist_append(nullptr, resolve_entry.c_str());
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    if (name != "Host") headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // libcurl adds these on its own unless told not to.
  headers = curl_slist_append(headers, "Expect:");
  headers = curl_slist_append(headers, "Accept:");

  HttpsAnswer answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!request.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  answer.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  return answer;
}

}  // namespace qelvo::sandbox::testing
