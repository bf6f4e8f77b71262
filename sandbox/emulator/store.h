// The emulator's items: created, changed and deleted by requests, settling
// from "creating" to the template's status and from "deleting" to gone after
// a delay, kept in memory and, when asked, in a state file (a snapshot and a
// journal of changes, see journal.h) read at start. One lock guards
// everything, so concurrent requests never see torn state. Each item keeps
// only the members that differ from its kind's template, and ids are found
// through an index, so neither memory nor the cost of a change grows with
// what the template holds or how many items there are.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pkg/base/error.h"
#include "sandbox/common/files.h"
#include "sandbox/emulator/journal.h"
#include "sandbox/emulator/kinds.h"

namespace qelvo::sandbox {

using Item = nlohmann::ordered_json;

// What makes a create idempotent: a repeat of the action with the same
// clientToken answers the item the first one made, as long as request (a
// digest of the other members) is the same.
struct CreateToken {
  std::string action;  // "<product> <Action>"
  std::string token;
  std::string request;
};

struct StoreSettings {
  std::chrono::milliseconds settle{2000};  // 0: status changes at once
  std::filesystem::path file;              // empty: in memory only
};

class Store {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Reads settings.file when it exists (items of kinds the catalogue no
  // longer has are dropped) and writes it anew as one snapshot; an
  // unreadable, malformed or not regular file (a FIFO) is an error, and so
  // is a file that cannot be written or that another store holds (the lock
  // on "<file>.lock").
  static Result<std::unique_ptr<Store>> Open(const Kinds& kinds, StoreSettings settings,
                                             Clock clock = std::chrono::system_clock::now);
  ~Store();

  // When the store holds no item at all: count settled items of every kind.
  Status Seed(size_t count);

  // A new item from the kind's template with overlay's members on it, a
  // fresh id, status "creating" (when the template has a status) and
  // createTime now. With a token seen before: the item made then (only its id
  // when it is gone), or a 400 Refusal when the request differs.
  Result<Item> Create(const Kind& kind, const Item& overlay, const CreateToken* token = nullptr);

  // The kind's items for which keep is true, in creation order.
  std::vector<Item> Select(const Kind& kind, const std::function<bool(const Item&)>& keep);

  // A 404 Refusal naming id when the kind has no such item.
  Result<Item> Get(const Kind& kind, std::string_view id);
  Result<Item> Modify(const Kind& kind, std::string_view id, const Item& overlay);
  // The item turns "deleting" and is gone after the settle delay.
  Result<Item> Delete(const Kind& kind, std::string_view id);

  // Takes in the text of a state file; the store must be empty. Every member
  // is checked for its type and range; on an error the store is left empty.
  Status Load(std::string_view text);

  // The state file's text as the next snapshot would write it.
  std::string Snapshot() const;

 private:
  enum class Phase { kCreating, kReady, kDeleting };
  using TimePoint = std::chrono::system_clock::time_point;
  // Defined beside the code: they hold items, whose type stays out of here.
  struct Entry;    // one item
  struct Shelf;    // one kind's entries
  struct Shelves;  // every kind's
  struct Made {
    std::string id;
    std::string request;
  };

  Store(const Kinds& kinds, StoreSettings settings, Clock clock);
  Shelf& Settled(const Kind& kind);  // the kind's shelf, due changes applied
  Entry NewEntry(const Kind& kind, const Item& overlay, Phase phase, const Shelf& shelf);
  Item Whole(const Kind& kind, const Entry& entry) const;
  // A fresh id in the style of the template's, not yet on the shelf.
  std::string UnusedId(std::string_view template_id, const Shelf& shelf);
  // Puts entry on the shelf, in the place of the one with its id if any.
  void Put(const Kind& kind, Shelf& shelf, Entry entry);
  // The first record of a file is a snapshot, every other one a change.
  Status LoadRecord(nlohmann::ordered_json& record, bool snapshot);
  // Writes a change to the journal; on an error the change must not be made.
  Status Record(const nlohmann::ordered_json& record);
  // Once the journal holds more changes than items, a new snapshot.
  void CompactWhenDue();
  Result<Item> Repeated(const Kind& kind, const Made& made, const CreateToken& token);

  const Kinds& kinds_;
  StoreSettings settings_;
  Clock clock_;
  std::mutex mu_;
  std::mt19937_64 random_;
  std::unique_ptr<Shelves> shelves_;
  std::map<std::string, Made> tokens_;  // by TokenKey
  size_t items_ = 0;                    // on every shelf
  std::optional<FileLock> lock_;        // held while settings_.file is ours
  std::optional<Journal> journal_;
};

}  // namespace qelvo::sandbox
