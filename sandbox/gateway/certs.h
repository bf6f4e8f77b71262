// The sandbox's own certificate authority and server certificate, made with
// the OpenSSL API on first run and reused afterwards, so a user trusts the CA
// file once (QELVO_CA_BUNDLE) and keeps it across restarts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pkg/base/error.h"

namespace qelvo::sandbox {

struct CertFiles {
  std::filesystem::path ca_cert;      // ca.pem: what clients trust
  std::filesystem::path server_cert;  // server.pem
  std::filesystem::path server_key;   // server-key.pem, 0600
};

// Makes sure dir holds a CA (ca.pem, ca-key.pem) and a server certificate
// signed by it whose subjectAltNames cover every DNS name of dns_names and
// the address 127.0.0.1. Existing files are kept while they are valid: the
// CA for ten years, the server certificate for 825 days (the longest that
// every TLS stack accepts); the server certificate is issued anew when it
// lacks a name, no longer matches the CA, or ends within 30 days.
Result<CertFiles> EnsureCertificates(const std::filesystem::path& dir,
                                     const std::vector<std::string>& dns_names);

}  // namespace qelvo::sandbox
