#include "sandbox/emulator/store.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "pkg/fs/file.h"
#include "sandbox/common/json_depth.h"
#include "sandbox/emulator/item_values.h"
#include "sandbox/emulator/messages.h"
#include "sandbox/emulator/refusal.h"

namespace qelvo::sandbox {
namespace {

using Json = nlohmann::ordered_json;
using Millis = std::chrono::milliseconds;

constexpr std::string_view kStatus = "status";
constexpr std::string_view kCreateTime = "createTime";
constexpr std::string_view kCreating = "creating";
constexpr std::string_view kDeleting = "deleting";

// A snapshot is written anew once the journal holds this many changes, or
// as many as there are items when that is more: the rewrites then cost no
// more than the appends, however large the state.
constexpr size_t kMinChangesPerSnapshot = 1024;

long long EpochMillis(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<Millis>(t.time_since_epoch()).count();
}

std::string PhaseName(int phase) {
  static constexpr const char* kNames[] = {"creating", "ready", "deleting"};
  return kNames[phase];
}

int PhaseOf(const Json& name) {
  for (int phase = 0; phase < 3; ++phase) {
    if (name == PhaseName(phase)) return phase;
  }
  return -1;
}

std::string TokenKey(const CreateToken& token) { return token.action + '\n' + token.token; }

// Wall-clock milliseconds, within the years a time_point can hold; absent
// means due.
Result<std::chrono::system_clock::time_point> UntilOf(const Json& saved) {
  // 200 years either side of 1970: the clock counts nanoseconds in 64 bits.
  constexpr long long kLimit = 1000LL * 60 * 60 * 24 * 366 * 200;
  std::chrono::system_clock::time_point until{};
  auto value = saved.find("until");
  if (value == saved.end()) return until;
  bool in_range = value->is_number_integer() &&
                  (value->is_number_unsigned()
                       ? value->get<unsigned long long>() <= static_cast<unsigned long long>(kLimit)
                       : value->get<long long>() >= -kLimit && value->get<long long>() <= kLimit);
  if (!in_range) return Error(msg::BadUntil(value->dump()));
  return until + Millis(value->get<long long>());
}

bool HasStatus(const Kind& kind) { return kind.item->contains(kStatus); }

std::string CreateTime(const Kind& kind, std::chrono::system_clock::time_point when) {
  auto example = kind.item->find(kCreateTime);
  return TimeLike(example != kind.item->end() && example->is_string() ? example->get_ref<const std::string&>() : "",
                  when);
}

Error NotFound(const Kind& kind, std::string_view id) {
  return Refuse(404, "ResourceNotFound", msg::ItemNotFound(kind.name, kind.id_field, id));
}

std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Text that Dump writes as it is, between quotes.
bool IsPlainText(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

void AppendText(std::string& out, const std::string& text) {
  if (!IsPlainText(text)) {
    out += Dump(Json(text));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// The same text as Dump, without the library's serializer for the objects
// and plain texts that make up most of a snapshot of many items.
void AppendJson(std::string& out, const Json& value) {
  if (value.is_string()) return AppendText(out, value.get_ref<const std::string&>());
  if (!value.is_object()) {
    out += Dump(value);
    return;
  }
  out += '{';
  bool first = true;
  for (const auto& [name, member] : value.items()) {
    if (!first) out += ',';
    first = false;
    AppendText(out, name);
    out += ':';
    AppendJson(out, member);
  }
  out += '}';
}

const Json* Member(const Json& object, std::string_view name) {
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

bool IsText(const Json* value) { return value != nullptr && value->is_string(); }

}  // namespace

struct Store::Entry {
  Item own;  // the members that differ from the template, the id always
  Phase phase = Phase::kReady;
  TimePoint until;  // when phase ends
};

// One kind's entries in creation order, with an index by id and the entries
// whose phase ends, soonest first.
struct Store::Shelf {
  std::map<uint64_t, Entry> by_order;
  std::unordered_map<std::string, uint64_t> order_of;
  std::set<std::pair<TimePoint, uint64_t>> due;
  uint64_t next = 0;
};

struct Store::Shelves {
  std::map<std::string, Shelf> by_kind;  // by Kind::Key
};

Store::Store(const Kinds& kinds, StoreSettings settings, Clock clock)
    : kinds_(kinds),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      random_(std::random_device{}()),
      shelves_(std::make_unique<Shelves>()) {}

Store::~Store() = default;

Result<std::unique_ptr<Store>> Store::Open(const Kinds& kinds, StoreSettings settings, Clock clock) {
  std::unique_ptr<Store> store(new Store(kinds, std::move(settings), std::move(clock)));
  const auto& file = store->settings_.file;
  if (file.empty()) return store;
  // The lock is a file of its own: the state file is replaced now and then,
  // and a lock on the replaced file would lock nothing.
  auto lock = FileLock::Take(file.string() + ".lock");
  if (!lock) return Error::Wrap(msg::BadStateFile(file.string(), lock.error().message()), lock.error());
  store->lock_ = std::move(*lock);
  std::error_code ec;
  bool one_snapshot = false;
  if (std::filesystem::exists(file, ec)) {
    // Regular files only: a FIFO would wait for a writer, and the start
    // with it, for ever.
    auto text = fs::ReadRegularFile(file.string(), SIZE_MAX);
    if (!text) return Error::Wrap(msg::BadStateFile(file.string(), text.error().message()), text.error());
    if (Status s = store->Load(*text); !s) return Error(msg::BadStateFile(file.string(), s.error().message()));
    one_snapshot = !text->empty() && text->find('\n') == text->size() - 1;
  }
  // A file that is one snapshot line is kept as it is (a large state starts
  // without writing it again); anything else is written anew at once, so a
  // file that cannot be written stops the start instead of failing the
  // first create.
  auto journal = one_snapshot ? Journal::Reopen(file) : Journal::Create(file, store->Snapshot());
  if (!journal) return journal.error();
  store->journal_ = std::move(*journal);
  return store;
}

Status Store::Load(std::string_view text) {
  if (!NestsAtMost(text, kMaxStateDepth)) return Error(msg::StateTooDeep(kMaxStateDepth));
  Status loaded = Status::Ok();
  // A journal is a snapshot line and a line per change; a file from before
  // the journal is one document, indented over many lines.
  size_t first_end = text.find('\n');
  Json first = Json::parse(text.substr(0, first_end), nullptr, false);
  if (first_end == std::string_view::npos || first.is_discarded()) {
    Json whole = Json::parse(text, nullptr, false);
    loaded = LoadRecord(whole, true);
  } else {
    loaded = LoadRecord(first, true);
    for (size_t start = first_end + 1; start < text.size() && loaded.ok();) {
      size_t end = text.find('\n', start);
      // A last line without its newline is a change that was never
      // acknowledged: its write was cut short.
      if (end == std::string_view::npos) break;
      Json record = Json::parse(text.substr(start, end - start), nullptr, false);
      loaded = LoadRecord(record, false);
      start = end + 1;
    }
  }
  if (!loaded) {
    shelves_->by_kind.clear();
    tokens_.clear();
    items_ = 0;
  }
  return loaded;
}

// A snapshot {"items":{...},"tokens":{...}}, or one change: {"put":KIND,
// "entry":{...}} (with "token" and "request" for a create that named one)
// or {"drop":KIND,"id":ID}.
// The record's items are moved out of it, not copied: a snapshot can hold
// hundreds of thousands.
Status Store::LoadRecord(Json& record, bool snapshot) {
  Error shape{std::string(msg::kStateFileShape)};
  if (!record.is_object() || snapshot != record.contains("items")) return shape;
  auto entry_of = [&](const Kind& kind, Json& saved) -> Result<Entry> {
    auto found = saved.is_object() ? saved.find("item") : saved.end();
    Json* item = found == saved.end() ? nullptr : &*found;
    if (item == nullptr || !item->is_object()) return shape;
    int phase = PhaseOf(saved.value("phase", Json()));
    if (phase < 0) return shape;
    const Json* id = Member(*item, kind.id_field);
    if (!IsText(id) || id->get_ref<const std::string&>().empty()) {
      return Error(msg::StateItemWithoutId(kind.Key(), kind.id_field));
    }
    auto until = UntilOf(saved);
    if (!until) return until.error();
    return Entry{std::move(*item), static_cast<Phase>(phase), *until};
  };
  auto kind_of = [&](const Json* name) -> const Kind* {
    for (const Kind& kind : kinds_.All()) {
      if (kind.Key() == name->get_ref<const std::string&>()) return &kind;
    }
    return nullptr;
  };

  if (auto items = record.find("items"); items != record.end()) {
    if (!items->is_object()) return shape;
    for (auto& [key, list] : items->items()) {
      if (!list.is_array()) return shape;
      Json name = key;
      const Kind* kind = kind_of(&name);
      for (Json& saved : list) {
        auto entry = kind ? entry_of(*kind, saved) : Result<Entry>(Entry{});
        if (!entry) return entry.error();
        if (kind) Put(*kind, shelves_->by_kind[kind->Key()], std::move(*entry));
      }
    }
    const Json* tokens = Member(record, "tokens");
    if (tokens == nullptr) return Status::Ok();
    if (!tokens->is_object()) return shape;
    for (const auto& [key, made] : tokens->items()) {
      if (!made.is_object() || !IsText(Member(made, "id")) || !IsText(Member(made, "request"))) return shape;
      tokens_[key] = Made{made["id"].get<std::string>(), made["request"].get<std::string>()};
    }
    return Status::Ok();
  }
  if (const Json* put = Member(record, "put")) {
    if (!put->is_string()) return shape;
    const Kind* kind = kind_of(put);
    if (kind == nullptr) return Status::Ok();
    Json saved = record.value("entry", Json());
    auto entry = entry_of(*kind, saved);
    if (!entry) return entry.error();
    if (const Json* token = Member(record, "token")) {
      if (!token->is_string() || !IsText(Member(record, "request"))) return shape;
      tokens_[token->get<std::string>()] =
          Made{entry->own[kind->id_field].get<std::string>(), record["request"].get<std::string>()};
    }
    Put(*kind, shelves_->by_kind[kind->Key()], std::move(*entry));
    return Status::Ok();
  }
  const Json* drop = Member(record, "drop");
  if (drop == nullptr || !drop->is_string() || !IsText(Member(record, "id"))) return shape;
  const Kind* kind = kind_of(drop);
  if (kind == nullptr) return Status::Ok();
  Shelf& shelf = shelves_->by_kind[kind->Key()];
  auto order = shelf.order_of.find(record["id"].get<std::string>());
  if (order == shelf.order_of.end()) return Status::Ok();
  auto entry = shelf.by_order.find(order->second);
  shelf.due.erase({entry->second.until, entry->first});
  shelf.by_order.erase(entry);
  shelf.order_of.erase(order);
  --items_;
  return Status::Ok();
}

namespace {

Json Saved(const Json& own, int phase, std::chrono::system_clock::time_point until) {
  Json saved{{"item", own}, {"phase", PhaseName(phase)}};
  if (phase != 1) saved["until"] = EpochMillis(until);
  return saved;
}

}  // namespace

std::string Store::Snapshot() const {
  // Built as text: a document tree of every item would hold the state twice.
  std::string out = R"({"items":{)";
  out.reserve(items_ * 96);  // about what a seeded item takes
  bool first_kind = true;
  for (const Kind& kind : kinds_.All()) {
    auto shelf = shelves_->by_kind.find(kind.Key());
    if (shelf == shelves_->by_kind.end() || shelf->second.by_order.empty()) continue;
    if (!first_kind) out += ',';
    out += Dump(kind.Key());
    out += ":[";
    first_kind = false;
    bool first = true;
    for (const auto& [_, e] : shelf->second.by_order) {
      if (!first) out += ',';
      first = false;
      // The same text as Dump(Saved(...)), without a copy of the item.
      out += R"({"item":)";
      AppendJson(out, e.own);
      out += R"(,"phase":")";
      out += PhaseName(static_cast<int>(e.phase));
      out += '"';
      if (e.phase != Phase::kReady) {
        out += R"(,"until":)";
        out += std::to_string(EpochMillis(e.until));
      }
      out += '}';
    }
    out += "]";
  }
  out += "}";
  if (!tokens_.empty()) {
    Json tokens = Json::object();
    for (const auto& [key, made] : tokens_) tokens[key] = Json{{"id", made.id}, {"request", made.request}};
    out += R"(,"tokens":)" + Dump(tokens);
  }
  return out + "}";
}

Status Store::Record(const Json& record) {
  if (!journal_) return Status::Ok();
  return journal_->Append(Dump(record));
}

void Store::CompactWhenDue() {
  if (!journal_ || journal_->changes() < std::max(kMinChangesPerSnapshot, items_)) return;
  // Every change is in the journal already; a snapshot that cannot be
  // written now is tried again after the next change.
  (void)journal_->Rewrite(Snapshot());
}

void Store::Put(const Kind& kind, Shelf& shelf, Entry entry) {
  std::string id = entry.own[kind.id_field].get<std::string>();
  auto [order, added] = shelf.order_of.try_emplace(id, shelf.next);
  if (added) {
    ++shelf.next;
    ++items_;
  } else {
    shelf.due.erase({shelf.by_order[order->second].until, order->second});
  }
  if (entry.phase != Phase::kReady) shelf.due.insert({entry.until, order->second});
  shelf.by_order[order->second] = std::move(entry);
}

Store::Shelf& Store::Settled(const Kind& kind) {
  Shelf& shelf = shelves_->by_kind[kind.Key()];
  auto now = clock_();
  while (!shelf.due.empty() && shelf.due.begin()->first <= now) {
    uint64_t order = shelf.due.begin()->second;
    shelf.due.erase(shelf.due.begin());
    auto entry = shelf.by_order.find(order);
    if (entry->second.phase == Phase::kDeleting) {
      shelf.order_of.erase(entry->second.own[kind.id_field].get<std::string>());
      shelf.by_order.erase(entry);
      --items_;
    } else {
      entry->second.phase = Phase::kReady;
      entry->second.own.erase(kStatus);  // the template's again
    }
  }
  return shelf;
}

Item Store::Whole(const Kind& kind, const Entry& entry) const {
  Item item = *kind.item;
  for (const auto& [name, value] : entry.own.items()) item[name] = value;
  return item;
}

Store::Entry Store::NewEntry(const Kind& kind, const Item& overlay, Phase phase, const Shelf& shelf) {
  auto now = clock_();
  Entry entry{overlay, phase, now + settings_.settle};
  entry.own[kind.id_field] = UnusedId((*kind.item)[kind.id_field].get<std::string>(), shelf);
  if (HasStatus(kind) && phase == Phase::kCreating) entry.own[kStatus] = kCreating;
  entry.own[kCreateTime] = CreateTime(kind, now);
  return entry;
}

std::string Store::UnusedId(std::string_view template_id, const Shelf& shelf) {
  std::string id;
  do {
    id = FreshId(template_id, random_);
  } while (shelf.order_of.count(id) != 0);
  return id;
}

Status Store::Seed(size_t count) {
  std::lock_guard lock(mu_);
  if (items_ != 0 || count == 0) return Status::Ok();
  for (const Kind& kind : kinds_.All()) {
    Shelf& shelf = shelves_->by_kind[kind.Key()];
    shelf.order_of.reserve(count);
    // Seeded items are the id and one createTime for all, put straight at
    // the shelf's end: NewEntry and Put would look up and copy both.
    const std::string create_time = CreateTime(kind, clock_());
    const std::string template_id = (*kind.item)[kind.id_field].get<std::string>();
    for (size_t i = 0; i < count; ++i) {
      std::string id = UnusedId(template_id, shelf);
      Entry entry{Item::object(), Phase::kReady, {}};
      auto& own = entry.own.get_ref<Item::object_t&>();
      own.reserve(2);
      own.emplace_back(kind.id_field, id);
      own.emplace_back(std::string(kCreateTime), create_time);
      shelf.order_of.emplace(std::move(id), shelf.next);
      shelf.by_order.emplace_hint(shelf.by_order.end(), shelf.next, std::move(entry));
      ++shelf.next;
      ++items_;
    }
  }
  if (!journal_) return Status::Ok();
  Status written = journal_->Rewrite(Snapshot());
  if (!written) {
    shelves_->by_kind.clear();
    items_ = 0;
  }
  return written;
}

Result<Item> Store::Create(const Kind& kind, const Item& overlay, const CreateToken* token) {
  std::lock_guard lock(mu_);
  if (token != nullptr) {
    if (auto made = tokens_.find(TokenKey(*token)); made != tokens_.end()) return Repeated(kind, made->second, *token);
  }
  Shelf& shelf = Settled(kind);
  bool at_once = settings_.settle.count() == 0;
  Entry entry = NewEntry(kind, overlay, at_once ? Phase::kReady : Phase::kCreating, shelf);
  Json record{{"put", kind.Key()}, {"entry", Saved(entry.own, static_cast<int>(entry.phase), entry.until)}};
  if (token != nullptr) {
    record["token"] = TokenKey(*token);
    record["request"] = token->request;
  }
  if (Status s = Record(record); !s) return s.error();
  std::string id = entry.own[kind.id_field];
  if (token != nullptr) tokens_[TokenKey(*token)] = Made{id, token->request};
  Item item = Whole(kind, entry);
  Put(kind, shelf, std::move(entry));
  CompactWhenDue();
  return item;
}

Result<Item> Store::Repeated(const Kind& kind, const Made& made, const CreateToken& token) {
  if (made.request != token.request) {
    return Refuse(400, "IdempotentParameterMismatch", msg::TokenReused(token.action, token.token));
  }
  Shelf& shelf = Settled(kind);
  auto order = shelf.order_of.find(made.id);
  if (order == shelf.order_of.end()) return Item{{kind.id_field, made.id}};
  return Whole(kind, shelf.by_order[order->second]);
}

std::vector<Item> Store::Select(const Kind& kind, const std::function<bool(const Item&)>& keep) {
  std::lock_guard lock(mu_);
  std::vector<Item> items;
  for (const auto& [_, e] : Settled(kind).by_order) {
    Item item = Whole(kind, e);
    if (keep(item)) items.push_back(std::move(item));
  }
  return items;
}

Result<Item> Store::Get(const Kind& kind, std::string_view id) {
  std::lock_guard lock(mu_);
  Shelf& shelf = Settled(kind);
  auto order = shelf.order_of.find(std::string(id));
  if (order == shelf.order_of.end()) return NotFound(kind, id);
  return Whole(kind, shelf.by_order[order->second]);
}

Result<Item> Store::Modify(const Kind& kind, std::string_view id, const Item& overlay) {
  std::lock_guard lock(mu_);
  Shelf& shelf = Settled(kind);
  auto order = shelf.order_of.find(std::string(id));
  if (order == shelf.order_of.end()) return NotFound(kind, id);
  Entry changed = shelf.by_order[order->second];
  for (const auto& [name, value] : overlay.items()) changed.own[name] = value;
  Json record{{"put", kind.Key()}, {"entry", Saved(changed.own, static_cast<int>(changed.phase), changed.until)}};
  if (Status s = Record(record); !s) return s.error();
  Item item = Whole(kind, changed);
  Put(kind, shelf, std::move(changed));
  CompactWhenDue();
  return item;
}

Result<Item> Store::Delete(const Kind& kind, std::string_view id) {
  std::lock_guard lock(mu_);
  Shelf& shelf = Settled(kind);
  auto order = shelf.order_of.find(std::string(id));
  if (order == shelf.order_of.end()) return NotFound(kind, id);
  Entry& current = shelf.by_order[order->second];
  if (current.phase == Phase::kDeleting) return Whole(kind, current);  // nothing changes
  if (settings_.settle.count() == 0) {
    Item item = Whole(kind, current);
    if (Status s = Record(Json{{"drop", kind.Key()}, {"id", std::string(id)}}); !s) return s.error();
    shelf.due.erase({current.until, order->second});
    shelf.by_order.erase(order->second);
    shelf.order_of.erase(order);
    --items_;
    CompactWhenDue();
    return item;
  }
  Entry deleting = current;
  deleting.phase = Phase::kDeleting;
  deleting.until = clock_() + settings_.settle;
  if (HasStatus(kind)) deleting.own[kStatus] = kDeleting;
  Json record{{"put", kind.Key()}, {"entry", Saved(deleting.own, static_cast<int>(deleting.phase), deleting.until)}};
  if (Status s = Record(record); !s) return s.error();
  Item item = Whole(kind, deleting);
  Put(kind, shelf, std::move(deleting));
  CompactWhenDue();
  return item;
}

}  // namespace qelvo::sandbox
