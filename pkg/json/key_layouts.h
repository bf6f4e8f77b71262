// The key orders of objects decoded lately. The objects of a list repeat a
// few layouts of keys (interleaved with those of their nested objects); an
// object whose keys, in document order, are those of a layout met lately
// takes that layout's key order instead of being sorted again.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::json::internal {

class KeyLayouts {
 public:
  // An object's members in key order, as positions in document order; of
  // equal keys only the last.
  using Order = std::vector<uint32_t>;

  // Tells most layouts apart by the lengths and first bytes of their keys,
  // mixed in one after the other from 0; Find compares the keys themselves.
  static uint64_t Mix(uint64_t fingerprint, size_t length, char first) {
    return (fingerprint ^ (length << 8 | static_cast<unsigned char>(first))) * 0x9E3779B97F4A7C15u;
  }

  // The order remembered for count keys, key(i) giving key i in document
  // order, or null.
  template <typename KeyAt>
  const Order* Find(uint64_t fingerprint, size_t count, KeyAt&& key) {
    for (Layout& layout : layouts_) {
      if (layout.fingerprint != fingerprint || layout.lengths.size() != count || !layout.Holds(key)) continue;
      layout.last_use = ++clock_;
      return &layout.order;
    }
    return nullptr;
  }

  // Keeps order for these keys in place of the layout used least lately.
  // Large objects are left out: their keys would take memory that a list's
  // repeated layouts hardly ever repay.
  template <typename KeyAt>
  void Remember(uint64_t fingerprint, size_t count, KeyAt&& key, const Order& order) {
    if (count > kMaxKeys) return;
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += key(i).size();
    if (bytes > kMaxKeyBytes) return;
    Layout* victim = &layouts_[0];
    for (Layout& layout : layouts_) {
      if (layout.last_use < victim->last_use) victim = &layout;
    }
    victim->fingerprint = fingerprint;
    victim->last_use = ++clock_;
    victim->keys.clear();
    victim->lengths.clear();
    for (size_t i = 0; i < count; ++i) {
      victim->keys.append(key(i));
      victim->lengths.push_back(static_cast<uint32_t>(key(i).size()));
    }
    victim->order = order;
  }

 private:
  static constexpr size_t kLayouts = 16;
  static constexpr size_t kMaxKeys = 64;
  static constexpr size_t kMaxKeyBytes = 2048;

  struct Layout {
    // The keys in document order, one after the other, and their lengths.
    template <typename KeyAt>
    bool Holds(KeyAt& key) const {
      const char* at = keys.data();
      for (size_t i = 0; i < lengths.size(); ++i) {
        std::string_view k = key(i);
        if (k.size() != lengths[i] || !SameBytes(k.data(), at, k.size())) return false;
        at += k.size();
      }
      return true;
    }

    uint64_t fingerprint = 0;
    uint64_t last_use = 0;
    std::string keys;
    std::vector<uint32_t> lengths;
    Order order;
  };

  // Keys are short: two loads that may overlap compare all their bytes,
  // without a call.
  static bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8 && n <= 16) return SameEnds<uint64_t>(a, b, n);
    if (n >= 4 && n < 8) return SameEnds<uint32_t>(a, b, n);
    if (n > 16) return std::memcmp(a, b, n) == 0;
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
  }
  // The first and the last sizeof(Word) bytes, which cover n.
  template <typename Word>
  static bool SameEnds(const char* a, const char* b, size_t n) {
    return Load<Word>(a) == Load<Word>(b) && Load<Word>(a + n - sizeof(Word)) == Load<Word>(b + n - sizeof(Word));
  }
  template <typename Word>
  static Word Load(const char* at) {
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
  }

  std::array<Layout, kLayouts> layouts_;
  uint64_t clock_ = 0;
};

}  // namespace qelvo::json::internal
