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

  // The order remembered for count keys, key(i) giving key i in document
  // order, or null; *fingerprint receives what Remember wants.
  template <typename KeyAt>
  const Order* Find(size_t count, KeyAt&& key, uint64_t* fingerprint) {
    uint64_t print = count;
    for (size_t i = 0; i < count; ++i) print = Mix(print, key(i));
    *fingerprint = print;
    for (Layout& layout : layouts_) {
      if (layout.fingerprint != print || layout.lengths.size() != count || !layout.Holds(key)) continue;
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
        if (k.size() != lengths[i] || std::memcmp(k.data(), at, k.size()) != 0) return false;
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

  // Tells most layouts apart by the lengths and first bytes of their keys;
  // Holds decides.
  static uint64_t Mix(uint64_t print, std::string_view key) {
    uint64_t first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    return (print ^ (key.size() << 8 | first)) * 0x9E3779B97F4A7C15u;
  }

  std::array<Layout, kLayouts> layouts_;
  uint64_t clock_ = 0;
};

}  // namespace qelvo::json::internal
