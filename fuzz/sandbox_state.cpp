// The sandbox's state file reader: arbitrary bytes go to Store::Load. Nothing
// may crash, overflow the stack or throw; a text it takes in must come out
// of Snapshot as a text that loads to the same snapshot again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sandbox/emulator/store.h"
#include "sandbox/gateway/gateway.h"
#include "sandbox/testing/test_kinds.h"

namespace sandbox = qelvo::sandbox;

namespace {

const sandbox::Kinds& TestKinds() {
  static const sandbox::Kinds kinds = [] {
    auto router = sandbox::Router::Build(sandbox::testing::KindsCatalogue(), [](const std::string&) {});
    if (!router) std::abort();
    return sandbox::KindsOf(*router);
  }();
  return kinds;
}

std::unique_ptr<sandbox::Store> EmptyStore() {
  auto store = sandbox::Store::Open(TestKinds(), {}, [] { return std::chrono::system_clock::time_point{}; });
  if (!store) std::abort();
  return std::move(*store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto store = EmptyStore();
  if (!store->Load(text).ok()) {
    if (!store->Snapshot().starts_with(R"({"items":{})")) std::abort();  // left empty
    return 0;
  }
  std::string snapshot = store->Snapshot() + "\n";
  auto again = EmptyStore();
  if (!again->Load(snapshot).ok() || again->Snapshot() + "\n" != snapshot) std::abort();
  return 0;
}
