// Real HTTPS requests over loopback for the sandbox's tests, through libcurl
// with certificate and host name verification against the sandbox's CA.
#pragma once

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

#include "sandbox/gateway/http.h"

namespace qelvo::sandbox::testing {

struct HttpsAnswer {
  CURLcode code = CURLE_OK;  // anything else: no complete answer
  long status = 0;
  Headers headers;
  std::string body;
};

// Requests to https://<their Host header>:port, that host resolving to
// 127.0.0.1, over one kept-alive connection while the server allows it; the
// other headers go out as they are.
class HttpsSession {
 public:
  HttpsSession(int port, std::string ca_file);
  ~HttpsSession();
  HttpsSession(const HttpsSession&) = delete;
  HttpsSession& operator=(const HttpsSession&) = delete;

  HttpsAnswer Send(const HttpRequest& request);

 private:
  int port_;
  std::string ca_file_;
  CURL* curl_;
};

// One request on a connection of its own.
HttpsAnswer SendHttps(int port, const std::string& ca_file, const HttpRequest& request);

}  // namespace qelvo::sandbox::testing
