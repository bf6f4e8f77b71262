/*
 * Computes a SHA-256 digest of a JSON value through the loaded crypto library. Hasher walks the
 * value recursively, writing a kind byte and length-prefixed contents into a 64 KiB buffer; the
 * buffer is fed to the digest each time it fills, and once more in Finish. A failed digest step
 * leaves ok_ false, and Finish then returns an error.
 */
#include "pkg/action/fingerprint.h"

#include <cstring>
#include <memory>
#include <string>

#include "pkg/core/crypto_api.h"

namespace qelvo::action {
namespace {

// Feeds the digest in blocks: a page may be as large as an answer, and is
// never written out whole.
class Hasher {
 public:
  explicit Hasher(const core::CryptoApi& crypto)
      : crypto_(crypto), ctx_(crypto.md_ctx_new(), crypto.md_ctx_free) {
    // When the context or its init fails, ok_ starts false, so every Flush skips the digest and
    // Finish reports the failure.
    ok_ = ctx_ != nullptr && crypto_.digest_init(ctx_.get(), crypto_.evp_sha256(), nullptr) == 1;
  }

  void Value(json::Document::Ref v) {
    json::Kind kind = v.kind();
    // The kind byte leads every value, so null and false, or {} and [], differ even where their
    // contents would write the same bytes.
    Byte(static_cast<unsigned char>(kind));
    switch (kind) {
      case json::Kind::kNull: return;
      case json::Kind::kBool: Byte(v.as_bool() ? 1 : 0); return;
      case json::Kind::kString: Text(v.as_string()); return;
      case json::Kind::kArray:
        // The count before the elements keeps [[1],2] apart from [[1,2]]: the outer arrays count 2
        // and 1.
        Size(v.size());
        v.ForEachElement([this](json::Document::Ref e) { Value(e); });
        return;
      case json::Kind::kObject:
        Size(v.size());
        for (size_t i = 0, n = v.size(); i < n; ++i) {
          // Each key is length-prefixed before its value, so {"ab":""} and {"a":"b"} give
          // different streams.
          Text(v.member(i).key());
          Value(v.member(i));
        }
        return;
      default: {
        // Equal numbers are equal values, the two zeros too.
        double d = v.as_double() == 0 ? 0.0 : v.as_double();
        // Every other kind is hashed as its double, so 1 and 1.0 give one fingerprint.
        Bytes(&d, sizeof d);
      }
    }
  }

  Result<Fingerprint> Finish() {
    Flush();
    Fingerprint out{};
    unsigned int length = 0;
    if (!ok_ || crypto_.digest_final(ctx_.get(), out.data(), &length) != 1 || length != out.size()) {
      return Error("SHA-256 failed");
    }
    return out;
  }

 private:
  void Byte(unsigned char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  void Size(size_t n) {
    auto wide = static_cast<uint64_t>(n);
    Bytes(&wide, sizeof wide);
  }
  void Text(std::string_view text) {
    Size(text.size());
    Bytes(text.data(), text.size());
  }
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
      if (used_ == sizeof buffer_) Flush();
      // Copies as much as fits: with 65530 bytes used, a 10-byte string writes 6, flushes, then
      // writes 4.
      size_t n = std::min(size, sizeof buffer_ - used_);
      std::memcpy(buffer_ + used_, p, n);
      used_ += n;
      p += n;
      size -= n;
    }
  }
  void Flush() {
    // used_ resets even after a failure, so writing goes on; ok_, once false, stays false.
    if (ok_ && used_ > 0) ok_ = crypto_.digest_update(ctx_.get(), buffer_, used_) == 1;
    used_ = 0;
  }

  const core::CryptoApi& crypto_;
  std::unique_ptr<EVP_MD_CTX, decltype(&::EVP_MD_CTX_free)> ctx_;
  bool ok_ = false;
  unsigned char buffer_[64 * 1024];
  size_t used_ = 0;
};

}  // namespace

Result<Fingerprint> FingerprintOf(json::Document::Ref value) {
  auto crypto = core::LoadCrypto();
  if (!crypto.ok()) return crypto.error();
  // On the heap, the 64 KiB buffer stays off the stack.
  auto hasher = std::make_unique<Hasher>(**crypto);
  hasher->Value(value);
  return hasher->Finish();
}

}  // namespace qelvo::action
