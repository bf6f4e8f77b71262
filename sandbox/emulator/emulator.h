// The stateful answers of actions that belong to a resource kind: create,
// list page by page, show, modify and delete items of the store, each in the
// success envelope of the action's own response example. Requests come in
// and answers go out as plain values, so that whatever serves them (the
// gateway, a test) needs none of the emulator's insides.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pkg/base/error.h"
#include "sandbox/emulator/kinds.h"
#include "sandbox/emulator/store.h"

namespace qelvo::sandbox {

// Without pageSize a list has 10 items a page; a larger pageSize than 50 is
// taken as 50.
inline constexpr size_t kDefaultPageSize = 10;
inline constexpr size_t kMaxPageSize = 50;

// One call of an action, already authenticated and routed.
struct EmulatorRequest {
  std::string product;
  std::string action;
  // The answer's envelope: a JSON object, the action's response example.
  std::string envelope;
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in the order sent
  std::string body;                                        // a JSON object's text, or ""
  std::string request_id;
};

// What the emulator answers: 200 with body, a JSON object's text, or a
// refusal with its status, code and message (body holds the message).
struct EmulatorReply {
  int status = 200;
  std::string code;  // "ResourceNotFound"; empty for 200
  std::string body;
};

class Emulator {
 public:
  // Opens the store (see Store::Open) for kinds.
  static Result<std::unique_ptr<Emulator>> Open(Kinds kinds, const StoreSettings& settings,
                                                Store::Clock clock = std::chrono::system_clock::now);
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  const Kinds& kinds() const { return kinds_; }
  Store& store() { return *store_; }

  // The answer to request; nullopt when the action belongs to no kind or
  // names no item it needs. Thread-safe.
  std::optional<EmulatorReply> Answer(const EmulatorRequest& request) const;

 private:
  explicit Emulator(Kinds kinds) : kinds_(std::move(kinds)) {}

  Kinds kinds_;  // the store refers to these
  std::unique_ptr<Store> store_;
};

}  // namespace qelvo::sandbox
