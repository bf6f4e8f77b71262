// The stateful answers of actions that belong to a resource kind: create,
// list page by page, show, modify and delete items of the store, each in the
// success envelope of the action's own response example.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pkg/base/error.h"
#include "sandbox/kinds.h"
#include "sandbox/query.h"
#include "sandbox/router.h"
#include "sandbox/store.h"

namespace qelvo::sandbox {

// Without pageSize a list has 10 items a page; a larger pageSize than 50 is
// taken as 50.
inline constexpr size_t kDefaultPageSize = 10;
inline constexpr size_t kMaxPageSize = 50;

class Emulator {
 public:
  // Opens the store (see Store::Open) for kinds.
  static Result<std::unique_ptr<Emulator>> Open(Kinds kinds, const StoreSettings& settings,
                                                Store::Clock clock = std::chrono::system_clock::now);
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  const Kinds& kinds() const { return kinds_; }
  Store& store() { return *store_; }

  // The answer body of route for a request with these members, nullopt when
  // the action belongs to no kind or names no item it needs; an Error with a
  // Rejection (404 for an unknown id) otherwise. Thread-safe.
  std::optional<Result<std::string>> Answer(const Route& route, const QueryPairs& query,
                                            const nlohmann::json& body,
                                            std::string_view request_id) const;

 private:
  explicit Emulator(Kinds kinds) : kinds_(std::move(kinds)) {}

  Kinds kinds_;  // the store refers to these
  std::unique_ptr<Store> store_;
};

}  // namespace qelvo::sandbox
