/*
 * Keeps a local CA and a server certificate in PEM files. EnsureCertificates loads each pair
 * through LoadIdentity, checks it with ValidFor and, for the server, UsableServer, and issues a
 * replacement only when a check fails: NewKeyAndCert makes a P-256 key, SetBasics and AddExtension
 * fill the certificate, X509_sign seals it and SaveIdentity writes it. The CA is settled first
 * because the server certificate is checked against it and signed by it.
 */
#include "sandbox/gateway/certs.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

#include "sandbox/common/files.h"
#include "sandbox/gateway/messages.h"

namespace qelvo::sandbox {
namespace {

// Lifetimes in days: 3650 for the CA, 825 for the server certificate; either is replaced once it
// ends within 30 days.
constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;
constexpr long kRenewBeforeDays = 30;
constexpr const char* kLoopbackIp = "127.0.0.1";

// One deleter for every OpenSSL type owned here, picked by overload.
struct Deleter {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(BIO* p) const { BIO_free_all(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter>;
using BioPtr = std::unique_ptr<BIO, Deleter>;

// Reports the oldest queued OpenSSL error, or "unknown error" when none is queued, then clears the
// queue so a later report cannot pick up a stale entry.
Error SslError(std::string_view what) {
  char buf[256] = "unknown error";
  if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return Error(msg::OpenSslFailed(what, buf));
}

struct Identity {
  X509Ptr cert;
  KeyPtr key;
};

// --- PEM ---------------------------------------------------------------------

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // The pointer is into the BIO's own buffer, so the text is copied before the caller frees the
  // BIO.
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

std::string CertPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return BioText(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return BioText(bio.get());
}

// A certificate and its key; an empty Identity when either file is missing
// or unreadable, or when they do not belong together.
Identity LoadIdentity(const std::filesystem::path& cert_path, const std::filesystem::path& key_path) {
  auto cert_text = ReadWholeFile(cert_path);
  auto key_text = ReadWholeFile(key_path);
  if (!cert_text || !key_text) return {};
  BioPtr cert_bio(BIO_new_mem_buf(cert_text->data(), static_cast<int>(cert_text->size())));
  BioPtr key_bio(BIO_new_mem_buf(key_text->data(), static_cast<int>(key_text->size())));
  Identity id{X509Ptr(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr)),
              KeyPtr(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr))};
  // Failed PEM reads leave errors queued; clearing them keeps them out of a later SslError.
  ERR_clear_error();
  // A key whose public half is not the certificate's, as after a half-finished save, makes the
  // pair count as missing.
  if (!id.cert || !id.key || X509_check_private_key(id.cert.get(), id.key.get()) != 1) return {};
  return id;
}

Status SaveIdentity(const Identity& id, const std::filesystem::path& cert_path,
                    const std::filesystem::path& key_path) {
  // The key first: a run cut short between the two writes leaves a pair that
  // does not match, which the next run replaces.
  if (Status s = WriteFileWithMode(key_path, KeyPem(id.key.get()), kSecretMode); !s) return s;
  return WriteFileWithMode(cert_path, CertPem(id.cert.get()), kPublicMode);
}

// --- Checks --------------------------------------------------------------------

bool ValidFor(X509* cert, long days) {
  // Example: with days 30, a certificate ending in 20 days has notAfter before the limit, so this
  // is false and it is renewed; an unreadable time compares as 0 and is false too.
  std::time_t limit = std::time(nullptr) + days * 86400;
  return X509_cmp_time(X509_get0_notAfter(cert), &limit) > 0;
}

bool Covers(X509* cert, const std::vector<std::string>& dns_names) {
  for (const auto& name : dns_names) {
    if (X509_check_host(cert, name.data(), name.size(), 0, nullptr) != 1) return false;
  }
  return X509_check_ip_asc(cert, kLoopbackIp, 0) == 1;
}

bool UsableServer(const Identity& server, const Identity& ca,
                  const std::vector<std::string>& dns_names) {
  // Verifying with the CA key fails for a certificate signed by an earlier CA, which makes the
  // caller issue a new one.
  bool ok = server.cert && X509_verify(server.cert.get(), ca.key.get()) == 1 &&
            ValidFor(server.cert.get(), kRenewBeforeDays) && Covers(server.cert.get(), dns_names);
  ERR_clear_error();
  return ok;
}

// --- Issuing --------------------------------------------------------------------

Status AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer is the CA certificate, or the certificate itself for the CA, so
  // authorityKeyIdentifier can read the issuer's subjectKeyIdentifier; hence subjectKeyIdentifier
  // is added first in IssueCa.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Deleter> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) return SslError("adding a certificate extension");
  return Status::Ok();
}

Status SetBasics(X509* cert, EVP_PKEY* key, const char* common_name, long days) {
  std::unique_ptr<BIGNUM, Deleter> serial(BN_new());
  X509_NAME* name = X509_get_subject_name(cert);
  // Version 2 means X.509 v3; the serial has at most 127 random bits, so it is positive and fits
  // in 16 octets; notBefore one hour back lets a client clock slightly behind accept a fresh
  // certificate.
  bool ok = X509_set_version(cert, 2) == 1 && serial &&
            BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
            BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr &&
            X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert), days * 86400) != nullptr &&
            X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("qelvo-sandbox"), -1, -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0) == 1 &&
            X509_set_pubkey(cert, key) == 1;
  return ok ? Status::Ok() : SslError("filling a certificate");
}

Result<Identity> NewKeyAndCert() {
  // Both are made before either is checked; if one failed, the other is freed by its pointer.
  Identity id{X509Ptr(X509_new()), KeyPtr(EVP_EC_gen("P-256"))};
  if (!id.cert || !id.key) return SslError("making an EC P-256 key");
  return id;
}

Result<Identity> IssueCa() {
  auto ca = NewKeyAndCert();
  if (!ca) return ca.error();
  X509* cert = ca->cert.get();
  Status s = SetBasics(cert, ca->key.get(), "qelvo-sandbox local CA", kCaDays);
  if (s) s = X509_set_issuer_name(cert, X509_get_subject_name(cert)) == 1 ? Status::Ok() : SslError("naming the CA");
  // pathlen:0 lets this CA sign end-entity certificates only, not further CAs.
  if (s) s = AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  if (s) s = AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  if (s) s = AddExtension(cert, cert, NID_subject_key_identifier, "hash");
  if (s) s = AddExtension(cert, cert, NID_authority_key_identifier, "keyid:always");
  if (!s) return s.error();
  // Signing comes last because the signature covers every field and extension set above.
  if (X509_sign(cert, ca->key.get(), EVP_sha256()) == 0) return SslError("signing the CA");
  return ca;
}

std::string SubjectAltNames(const std::vector<std::string>& dns_names) {
  std::string sans;
  for (const auto& name : dns_names) sans += "DNS:" + name + ",";
  return sans + "IP:" + kLoopbackIp;
}

Result<Identity> IssueServer(const Identity& ca, const std::vector<std::string>& dns_names) {
  auto server = NewKeyAndCert();
  if (!server) return server.error();
  X509* cert = server->cert.get();
  X509* issuer = ca.cert.get();
  Status s = SetBasics(cert, server->key.get(), "qelvo-sandbox", kServerDays);
  if (s) s = X509_set_issuer_name(cert, X509_get_subject_name(issuer)) == 1 ? Status::Ok() : SslError("naming the issuer");
  if (s) s = AddExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
  if (s) s = AddExtension(cert, issuer, NID_key_usage, "critical,digitalSignature");
  if (s) s = AddExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
  if (s) s = AddExtension(cert, issuer, NID_subject_key_identifier, "hash");
  if (s) s = AddExtension(cert, issuer, NID_authority_key_identifier, "keyid:always");
  if (s) s = AddExtension(cert, issuer, NID_subject_alt_name, SubjectAltNames(dns_names));
  if (!s) return s.error();
  if (X509_sign(cert, ca.key.get(), EVP_sha256()) == 0) return SslError("signing the server certificate");
  return server;
}

}  // namespace

Result<CertFiles> EnsureCertificates(const std::filesystem::path& dir,
                                     const std::vector<std::string>& dns_names) {
  if (Status s = EnsureDir(dir); !s) return s.error();
  CertFiles files{dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
  std::filesystem::path ca_key = dir / "ca-key.pem";

  Identity ca = LoadIdentity(files.ca_cert, ca_key);
  // A missing, unreadable or mismatched CA pair, or one ending within 30 days, is replaced;
  // clients must then trust the new ca.pem.
  bool new_ca = !ca.cert || !ValidFor(ca.cert.get(), kRenewBeforeDays);
  if (new_ca) {
    auto issued = IssueCa();
    if (!issued) return issued.error();
    ca = std::move(*issued);
    if (Status s = SaveIdentity(ca, files.ca_cert, ca_key); !s) return s.error();
  }

  Identity server = LoadIdentity(files.server_cert, files.server_key);
  // A new CA always forces a new server certificate, since the old one was signed by the old key.
  if (new_ca || !UsableServer(server, ca, dns_names)) {
    auto issued = IssueServer(ca, dns_names);
    if (!issued) return issued.error();
    if (Status s = SaveIdentity(*issued, files.server_cert, files.server_key); !s) return s.error();
  }
  return files;
}

}  // namespace qelvo::sandbox
