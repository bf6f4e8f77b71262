#include "sandbox/testing/test_signer.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>

namespace qelvo::sandbox::testing {
namespace {

std::string Mac(const std::string& key, const std::string& data) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_end()};
  unsigned char out[EVP_MAX_MD_SIZE];
  size_t len = 0;
  EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params);
  EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  EVP_MAC_final(ctx, out, &len, sizeof out);
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string Sha256Hex(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", out[i]);
    hex += buf;
  }
  return hex;
}

std::string Base64(const std::string& raw) {
  BIO* b64 = BIO_new(BIO_f_base64());
  BIO* mem = BIO_new(BIO_s_mem());
  BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
  BIO_push(b64, mem);
  BIO_write(b64, raw.data(), static_cast<int>(raw.size()));
  BIO_flush(b64);
  BUF_MEM* buf = nullptr;
  BIO_get_mem_ptr(mem, &buf);
  std::string out(buf->data, buf->length);
  BIO_free_all(b64);
  return out;
}

std::string Escape(const std::string& text) {
  std::string out;
  char buf[4];
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

std::string QueryText(const std::vector<std::pair<std::string, std::string>>& params) {
  std::map<std::string, std::vector<std::string>> by_key;
  for (const auto& [k, v] : params) by_key[k].push_back(v);
  std::string out;
  for (const auto& [k, values] : by_key) {
    for (const auto& v : values) {
      if (!out.empty()) out += '&';
      out.append(Escape(k)).append("=").append(Escape(v));
    }
  }
  return out;
}

std::string Authorization(const Signed& s, const std::string& query_text, const std::string& body) {
  std::string to_sign = "qelvo-gwx-request-id:" + s.request_id + "\ngwx-date:" + s.date + "\n\n" +
                        query_text + "\n" + Sha256Hex(body);
  std::string key = Mac(s.secret_key, s.date);
  key = Mac(key, s.access_key);
  key = Mac(key, s.date.substr(0, 8));
  return s.access_key + " Headers=qelvo-gwx-request-id;gwx-date Signature=" +
         Base64(Mac(key, to_sign));
}

HttpRequest SignedRequest(const Signed& s, const std::string& host, const std::string& method,
                          const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& params,
                          const std::string& body) {
  std::string query = QueryText(params);
  HttpRequest request;
  request.method = method;
  request.target = query.empty() ? path : path + "?" + query;
  request.body = body;
  request.headers["Host"] = host;
  request.headers["Qelvo-Gwx-Request-Id"] = s.request_id;
  request.headers["Gwx-Date"] = s.date;
  request.headers["Gwx-Authorization"] = Authorization(s, query, body);
  if (!body.empty()) request.headers["Content-Type"] = "application/json";
  return request;
}

std::string DateText(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace qelvo::sandbox::testing
