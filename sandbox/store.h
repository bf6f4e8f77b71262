// The emulator's items: created, changed and deleted by requests, settling
// from "creating" to the template's status and from "deleting" to gone after
// a delay, kept in memory and, when asked, in a JSON file that is replaced
// whole after every change and read at start. One lock guards everything, so
// concurrent requests never see torn state.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pkg/base/error.h"
#include "sandbox/kinds.h"

namespace qelvo::sandbox {

using Item = nlohmann::ordered_json;

struct StoreSettings {
  std::chrono::milliseconds settle{2000};  // 0: status changes at once
  std::filesystem::path file;              // empty: in memory only
};

class Store {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Reads settings.file when it exists (items of kinds the catalogue no
  // longer has are dropped); an unreadable, malformed or not regular file
  // (a FIFO) is an error, and so is a file that cannot be written.
  static Result<std::unique_ptr<Store>> Open(const Kinds& kinds, StoreSettings settings,
                                             Clock clock = std::chrono::system_clock::now);

  // When the store holds no item at all: count settled items of every kind.
  Status Seed(size_t count);

  // A new item from the kind's template with overlay's members on it, a
  // fresh id, status "creating" (when the template has a status) and
  // createTime now.
  Result<Item> Create(const Kind& kind, const Item& overlay);

  // The kind's items for which keep is true, in creation order.
  std::vector<Item> Select(const Kind& kind, const std::function<bool(const Item&)>& keep);

  // A 404 Rejection naming id when the kind has no such item.
  Result<Item> Get(const Kind& kind, std::string_view id);
  Result<Item> Modify(const Kind& kind, std::string_view id, const Item& overlay);
  // The item turns "deleting" and is gone after the settle delay.
  Result<Item> Delete(const Kind& kind, std::string_view id);

 private:
  enum class Phase { kCreating, kReady, kDeleting };
  struct Entry {
    Item item;
    Phase phase = Phase::kReady;
    std::chrono::system_clock::time_point until;  // when phase ends
  };
  using Entries = std::vector<Entry>;

  Store(const Kinds& kinds, StoreSettings settings, Clock clock);
  Status Load(const std::string& text);
  Entries& Settled(const Kind& kind);  // the kind's entries, due changes applied
  // A new entry whose id none of existing has.
  Entry NewEntry(const Kind& kind, const Item& overlay, Phase phase, const Entries& existing);
  // Writes the file as it would be with kind's entries replaced by next,
  // then makes next current; on a write error nothing changes.
  Status Commit(const Kind& kind, Entries next);
  std::string Serialize(const Kind* replaced, const Entries* next) const;

  const Kinds& kinds_;
  StoreSettings settings_;
  Clock clock_;
  std::mutex mu_;
  std::mt19937_64 random_;
  std::map<std::string, Entries> entries_;  // by Kind::Key
};

}  // namespace qelvo::sandbox
