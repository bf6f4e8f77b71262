#include "sandbox/gateway/certs.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include "pkg/testkit/temp_dir.h"
#include "sandbox/common/files.h"
#include "sandbox/gateway/credentials.h"

namespace qelvo::sandbox {
namespace {

namespace fs = std::filesystem;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr LoadCert(const fs::path& path) {
  // Assumes the file exists.
  std::string text = *ReadWholeFile(path);
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

mode_t Mode(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  // Keeps setuid, setgid and sticky bits along with the permissions, so 0600 compares exactly.
  return st.st_mode & 07777;
}

// Verifies server against ca the way a TLS client does, host name included.
bool Trusted(X509* ca, X509* server, const std::string& host) {
  // The store holds only ca, so the chain must end there, and the host check fails a certificate
  // that lacks the name.
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, ca);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, server, nullptr);
  X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(ctx), host.c_str(), host.size());
  bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok;
}

const std::vector<std::string> kNames = {"ecs-global.localhost", "vpc-global.localhost", "localhost"};

TEST(EnsureCertificates, MakesACaAndAServerCertificateForEveryName) {
  testkit::TempDir tmp;
  fs::path dir = tmp.path() / "state";
  auto files = EnsureCertificates(dir, kNames);
  ASSERT_TRUE(files.ok()) << files.error().message();

  EXPECT_EQ(Mode(dir), 0700u);
  EXPECT_EQ(Mode(dir / "ca-key.pem"), 0600u);
  EXPECT_EQ(Mode(files->server_key), 0600u);
  EXPECT_EQ(Mode(files->ca_cert), 0644u);

  X509Ptr ca = LoadCert(files->ca_cert);
  X509Ptr server = LoadCert(files->server_cert);
  ASSERT_TRUE(ca && server);
  for (const auto& name : kNames) EXPECT_TRUE(Trusted(ca.get(), server.get(), name)) << name;
  // A name that was not requested must fail verification.
  EXPECT_FALSE(Trusted(ca.get(), server.get(), "rds-global.localhost"));
  EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
  // X509_check_ca gives 1 for the certificate marked CA:TRUE and 0 for the server certificate
  // issued with CA:FALSE.
  EXPECT_EQ(X509_check_ca(ca.get()), 1);
  EXPECT_EQ(X509_check_ca(server.get()), 0);
}

TEST(EnsureCertificates, ReusesWhatIsThere) {
  testkit::TempDir tmp;
  ASSERT_TRUE(EnsureCertificates(tmp.path(), kNames).ok());
  std::string ca = *ReadWholeFile(tmp.path() / "ca.pem");
  std::string server = *ReadWholeFile(tmp.path() / "server.pem");
  std::string key = *ReadWholeFile(tmp.path() / "server-key.pem");

  // The second run finds everything valid and rewrites nothing.
  ASSERT_TRUE(EnsureCertificates(tmp.path(), kNames).ok());
  EXPECT_EQ(*ReadWholeFile(tmp.path() / "ca.pem"), ca);
  EXPECT_EQ(*ReadWholeFile(tmp.path() / "server.pem"), server);
  EXPECT_EQ(*ReadWholeFile(tmp.path() / "server-key.pem"), key);
}

TEST(EnsureCertificates, IssuesANewServerCertificateWhenANameIsMissing) {
  testkit::TempDir tmp;
  ASSERT_TRUE(EnsureCertificates(tmp.path(), kNames).ok());
  std::string ca = *ReadWholeFile(tmp.path() / "ca.pem");
  std::string server = *ReadWholeFile(tmp.path() / "server.pem");

  std::vector<std::string> more = kNames;
  more.push_back("rds-global.localhost");
  // Only the server certificate changes, since the CA is still valid.
  auto files = EnsureCertificates(tmp.path(), more);
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(*ReadWholeFile(tmp.path() / "ca.pem"), ca);  // users keep trusting it
  EXPECT_NE(*ReadWholeFile(tmp.path() / "server.pem"), server);
  EXPECT_TRUE(Trusted(LoadCert(files->ca_cert).get(), LoadCert(files->server_cert).get(),
                      "rds-global.localhost"));
}

TEST(EnsureCertificates, ReplacesABrokenPair) {
  testkit::TempDir tmp;
  ASSERT_TRUE(EnsureCertificates(tmp.path(), kNames).ok());
  // Garbage key files make both pairs fail to load, so a new CA and then a new server certificate
  // are issued and trusted together.
  ASSERT_TRUE(WriteFileWithMode(tmp.path() / "server-key.pem", "garbage", kSecretMode).ok());
  ASSERT_TRUE(WriteFileWithMode(tmp.path() / "ca-key.pem", "garbage", kSecretMode).ok());

  auto files = EnsureCertificates(tmp.path(), kNames);
  ASSERT_TRUE(files.ok());
  EXPECT_TRUE(Trusted(LoadCert(files->ca_cert).get(), LoadCert(files->server_cert).get(), "localhost"));
  EXPECT_NE(*ReadWholeFile(tmp.path() / "ca-key.pem"), "garbage");
}

TEST(DemoKeyPair, IsMadeOnceAndKept) {
  testkit::TempDir tmp;
  auto first = LoadOrCreateDemoKeyPair(tmp.path());
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(Mode(tmp.path() / "demo-credential"), 0600u);
  EXPECT_FALSE(first->access_key.empty());
  // A 32-byte secret is written as 64 hex characters, so this bound holds.
  EXPECT_GE(first->secret_key.size(), 32u);

  auto again = LoadOrCreateDemoKeyPair(tmp.path());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->access_key, first->access_key);
  EXPECT_EQ(again->secret_key, first->secret_key);

  testkit::TempDir other;
  // Each directory gets its own random pair.
  EXPECT_NE(LoadOrCreateDemoKeyPair(other.path())->secret_key, first->secret_key);
}

}  // namespace
}  // namespace qelvo::sandbox
