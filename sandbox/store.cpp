#include "sandbox/store.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "pkg/fs/file.h"
#include "sandbox/files.h"
#include "sandbox/item_values.h"
#include "sandbox/messages.h"
#include "sandbox/reply.h"

namespace qelvo::sandbox {
namespace {

constexpr std::string_view kStatus = "status";
constexpr std::string_view kCreateTime = "createTime";
constexpr std::string_view kCreating = "creating";
constexpr std::string_view kDeleting = "deleting";

using Millis = std::chrono::milliseconds;

long long EpochMillis(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<Millis>(t.time_since_epoch()).count();
}

std::string PhaseName(int phase) {
  static constexpr const char* kNames[] = {"creating", "ready", "deleting"};
  return kNames[phase];
}

int PhaseOf(const nlohmann::json& name) {
  for (int phase = 0; phase < 3; ++phase) {
    if (name == PhaseName(phase)) return phase;
  }
  return -1;
}

bool HasStatus(const Kind& kind) { return kind.item.contains(kStatus); }

template <class Entries>
auto FindEntry(Entries& entries, const Kind& kind, std::string_view id) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
    auto value = e.item.find(kind.id_field);
    return value != e.item.end() && value->is_string() && value->template get_ref<const std::string&>() == id;
  });
}

}  // namespace

Store::Store(const Kinds& kinds, StoreSettings settings, Clock clock)
    : kinds_(kinds), settings_(std::move(settings)), clock_(std::move(clock)), random_(std::random_device{}()) {}

Result<std::unique_ptr<Store>> Store::Open(const Kinds& kinds, StoreSettings settings, Clock clock) {
  std::unique_ptr<Store> store(new Store(kinds, std::move(settings), std::move(clock)));
  const auto& file = store->settings_.file;
  if (file.empty()) return store;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    // Regular files only: a FIFO would wait for a writer, and the start
    // with it, for ever.
    auto text = fs::ReadRegularFile(file.string(), SIZE_MAX);
    if (!text) return Error::Wrap(msg::BadStateFile(file.string(), text.error().message()), text.error());
    if (Status s = store->Load(*text); !s) return Error(msg::BadStateFile(file.string(), s.error().message()));
  }
  // Written at once, so a file that cannot be written stops the start
  // instead of failing the first create.
  if (Status s = WriteFileWithMode(file, store->Serialize(nullptr, nullptr), kSecretMode); !s) return s.error();
  return store;
}

Status Store::Load(const std::string& text) {
  auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_object()) {
    return Error(std::string(msg::kStateFileShape));
  }
  for (const Kind& kind : kinds_.All()) {
    auto list = doc["items"].find(kind.Key());
    if (list == doc["items"].end()) continue;
    if (!list->is_array()) return Error(std::string(msg::kStateFileShape));
    Entries entries;
    for (const auto& saved : *list) {
      if (!saved.is_object() || !saved.contains("item") || !saved["item"].is_object()) {
        return Error(std::string(msg::kStateFileShape));
      }
      int phase = PhaseOf(saved.value("phase", nlohmann::json()));
      if (phase < 0) return Error(std::string(msg::kStateFileShape));
      Entry entry{saved["item"], static_cast<Phase>(phase), {}};
      entry.until += Millis(saved.value("until", 0LL));
      entries.push_back(std::move(entry));
    }
    entries_[kind.Key()] = std::move(entries);
  }
  return Status::Ok();
}

std::string Store::Serialize(const Kind* replaced, const Entries* next) const {
  nlohmann::ordered_json items = nlohmann::ordered_json::object();
  for (const Kind& kind : kinds_.All()) {
    const Entries* entries = nullptr;
    if (replaced == &kind) {
      entries = next;
    } else if (auto found = entries_.find(kind.Key()); found != entries_.end()) {
      entries = &found->second;
    }
    if (entries == nullptr || entries->empty()) continue;
    auto& list = items[kind.Key()] = nlohmann::ordered_json::array();
    for (const Entry& e : *entries) {
      nlohmann::ordered_json saved{{"item", e.item}, {"phase", PhaseName(static_cast<int>(e.phase))}};
      if (e.phase != Phase::kReady) saved["until"] = EpochMillis(e.until);
      list.push_back(std::move(saved));
    }
  }
  nlohmann::ordered_json doc{{"items", std::move(items)}};
  return doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Status Store::Commit(const Kind& kind, Entries next) {
  if (!settings_.file.empty()) {
    if (Status s = WriteFileWithMode(settings_.file, Serialize(&kind, &next), kSecretMode); !s) return s;
  }
  entries_[kind.Key()] = std::move(next);
  return Status::Ok();
}

Store::Entries& Store::Settled(const Kind& kind) {
  Entries& entries = entries_[kind.Key()];
  auto now = clock_();
  std::erase_if(entries, [&](const Entry& e) { return e.phase == Phase::kDeleting && now >= e.until; });
  for (Entry& e : entries) {
    if (e.phase != Phase::kCreating || now < e.until) continue;
    e.phase = Phase::kReady;
    if (HasStatus(kind)) e.item[kStatus] = kind.item[kStatus];
  }
  return entries;
}

Store::Entry Store::NewEntry(const Kind& kind, const Item& overlay, Phase phase,
                             const Entries& existing) {
  Entry entry{kind.item, phase, clock_() + settings_.settle};
  for (const auto& [name, value] : overlay.items()) entry.item[name] = value;
  std::string template_id = kind.item[kind.id_field].get<std::string>();
  std::string id;
  do {
    id = FreshId(template_id, random_);
  } while (FindEntry(existing, kind, id) != existing.end());
  entry.item[kind.id_field] = id;
  if (HasStatus(kind) && phase == Phase::kCreating) entry.item[kStatus] = kCreating;
  std::string time_example = kind.item.value(kCreateTime, std::string());
  entry.item[kCreateTime] = TimeLike(time_example, clock_());
  return entry;
}

Status Store::Seed(size_t count) {
  std::lock_guard lock(mu_);
  for (const auto& [_, entries] : entries_) {
    if (!entries.empty()) return Status::Ok();
  }
  for (const Kind& kind : kinds_.All()) {
    Entries next;
    for (size_t i = 0; i < count; ++i) next.push_back(NewEntry(kind, Item::object(), Phase::kReady, next));
    if (Status s = Commit(kind, std::move(next)); !s) return s;
  }
  return Status::Ok();
}

Result<Item> Store::Create(const Kind& kind, const Item& overlay) {
  std::lock_guard lock(mu_);
  Entries next = Settled(kind);
  bool at_once = settings_.settle.count() == 0;
  Phase phase = at_once ? Phase::kReady : Phase::kCreating;
  next.push_back(NewEntry(kind, overlay, phase, next));
  Item item = next.back().item;
  if (Status s = Commit(kind, std::move(next)); !s) return s.error();
  return item;
}

std::vector<Item> Store::Select(const Kind& kind, const std::function<bool(const Item&)>& keep) {
  std::lock_guard lock(mu_);
  std::vector<Item> items;
  for (const Entry& e : Settled(kind)) {
    if (keep(e.item)) items.push_back(e.item);
  }
  return items;
}

Result<Item> Store::Get(const Kind& kind, std::string_view id) {
  std::lock_guard lock(mu_);
  Entries& entries = Settled(kind);
  auto found = FindEntry(entries, kind, id);
  if (found == entries.end()) return Reject(404, "ResourceNotFound", msg::ItemNotFound(kind.name, kind.id_field, id));
  return found->item;
}

Result<Item> Store::Modify(const Kind& kind, std::string_view id, const Item& overlay) {
  std::lock_guard lock(mu_);
  Entries next = Settled(kind);
  auto found = FindEntry(next, kind, id);
  if (found == next.end()) return Reject(404, "ResourceNotFound", msg::ItemNotFound(kind.name, kind.id_field, id));
  for (const auto& [name, value] : overlay.items()) found->item[name] = value;
  Item item = found->item;
  if (Status s = Commit(kind, std::move(next)); !s) return s.error();
  return item;
}

Result<Item> Store::Delete(const Kind& kind, std::string_view id) {
  std::lock_guard lock(mu_);
  Entries next = Settled(kind);
  auto found = FindEntry(next, kind, id);
  if (found == next.end()) return Reject(404, "ResourceNotFound", msg::ItemNotFound(kind.name, kind.id_field, id));
  Item item = found->item;
  if (settings_.settle.count() == 0) {
    next.erase(found);
  } else if (found->phase != Phase::kDeleting) {
    found->phase = Phase::kDeleting;
    found->until = clock_() + settings_.settle;
    if (HasStatus(kind)) found->item[kStatus] = kDeleting;
    item = found->item;
  }
  if (Status s = Commit(kind, std::move(next)); !s) return s.error();
  return item;
}

}  // namespace qelvo::sandbox
