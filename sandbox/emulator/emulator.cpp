#include "sandbox/emulator/emulator.h"

#include <openssl/sha.h>

#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

#include "sandbox/common/json_depth.h"
#include "sandbox/emulator/messages.h"
#include "sandbox/emulator/refusal.h"

namespace qelvo::sandbox {
namespace {

using nlohmann::ordered_json;

// Members the emulator keeps for itself: a request cannot set them.
bool OwnMember(const Kind& kind, const std::string& name) {
  return name == kind.id_field || name == "status" || name == "createTime";
}

bool IsPagingMember(const std::string& name) { return name == "pageNo" || name == "pageSize"; }

// A query value takes the type of the template's member when it reads as
// one, so "--cpu 4" sent in the query still compares and stores as a number.
ordered_json Typed(const std::string& text, const ordered_json& like) {
  if (like.is_number() || like.is_boolean()) {
    auto parsed = ordered_json::parse(text, nullptr, false);
    if (!parsed.is_discarded() && parsed.type() == like.type()) return parsed;
    if (like.is_number() && parsed.is_number()) return parsed;
  }
  return text;
}

// The request's top-level members: query pairs (the first of a repeated key),
// then the body's members over them.
ordered_json Members(const Kind& kind, const std::vector<std::pair<std::string, std::string>>& query,
                     const nlohmann::json& body) {
  ordered_json members = ordered_json::object();
  for (const auto& [key, value] : query) {
    if (members.contains(key)) continue;
    auto like = kind.item->find(key);
    members[key] = like == kind.item->end() ? ordered_json(value) : Typed(value, *like);
  }
  if (body.is_object()) {
    for (const auto& [key, value] : body.items()) members[key] = value;
  }
  return members;
}

// Members of the request that the template has, without the emulator's own.
ordered_json Overlay(const Kind& kind, const ordered_json& members) {
  ordered_json overlay = ordered_json::object();
  for (const auto& [name, value] : members.items()) {
    if (kind.item->contains(name) && !OwnMember(kind, name)) overlay[name] = value;
  }
  return overlay;
}

std::string Text(const ordered_json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::optional<std::string> IdOf(const Kind& kind, const ordered_json& members) {
  auto id = members.find(kind.id_field);
  if (id == members.end() || id->is_null()) return std::nullopt;
  return Text(*id);
}

std::string HexDigest(std::string_view text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> d{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : d) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

// A create names its token in clientToken; the other members, in an order
// that does not depend on how they were sent, are what a repeat must match.
std::optional<CreateToken> TokenOf(const EmulatorRequest& request, const ordered_json& members) {
  auto token = members.find("clientToken");
  if (token == members.end() || token->is_null()) return std::nullopt;
  nlohmann::json rest = members;
  rest.erase("clientToken");
  return CreateToken{request.product + " " + request.action, Text(*token),
                     HexDigest(rest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
}

// A positive whole number, else fallback.
size_t PositiveOr(const ordered_json& members, const char* name, size_t fallback) {
  auto member = members.find(name);
  if (member == members.end()) return fallback;
  std::string text = Text(*member);
  size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n == 0) return fallback;
  return n;
}

// The envelope of an answer; requestId, when it has one, is the request's.
ordered_json Envelope(const EmulatorRequest& request) {
  ordered_json doc = ordered_json::parse(request.envelope, nullptr, false);
  if (!doc.is_object()) doc = ordered_json::object();
  if (doc.contains("requestId")) doc["requestId"] = request.request_id;
  return doc;
}

std::string Dump(const ordered_json& doc) {
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CreatedAnswer(const Kind& kind, const EmulatorRequest& request, const Item& item) {
  ordered_json doc = Envelope(request);
  ordered_json& return_obj = doc["returnObj"];
  if (!return_obj.is_object()) return_obj = ordered_json::object();
  return_obj[kind.id_field] = item[kind.id_field];
  return Dump(doc);
}

// Modify and delete answer their example, with its id member (when it has
// one) naming the item.
std::string ChangedAnswer(const Kind& kind, const EmulatorRequest& request, const Item& item) {
  ordered_json doc = Envelope(request);
  auto return_obj = doc.find("returnObj");
  if (return_obj != doc.end() && return_obj->is_object() && return_obj->contains(kind.id_field)) {
    (*return_obj)[kind.id_field] = item[kind.id_field];
  }
  return Dump(doc);
}

std::string ShownAnswer(const EmulatorRequest& request, const Item& item) {
  ordered_json doc = Envelope(request);
  doc["returnObj"] = item;
  return Dump(doc);
}

std::string ListAnswer(const EmulatorRequest& request, std::vector<Item> items,
                       const ordered_json& members) {
  size_t page_no = PositiveOr(members, "pageNo", 1);
  size_t page_size = std::min(PositiveOr(members, "pageSize", kDefaultPageSize), kMaxPageSize);
  size_t total = items.size();
  // Checked by division first: a huge pageNo must not wrap the product.
  size_t first = page_no - 1 > total / page_size ? total : std::min(total, (page_no - 1) * page_size);
  size_t last = std::min(total, first + page_size);

  ordered_json results = ordered_json::array();
  for (size_t i = first; i < last; ++i) results.push_back(std::move(items[i]));
  ordered_json doc = Envelope(request);
  ordered_json& return_obj = doc["returnObj"];
  if (!return_obj.is_object()) return_obj = ordered_json::object();
  return_obj["results"] = std::move(results);
  return_obj["currentCount"] = last - first;
  return_obj["totalCount"] = total;
  return_obj["totalPage"] = (total + page_size - 1) / page_size;
  return Dump(doc);
}

// The body as a JSON object; null when there is none. The gateway checks
// bodies before they come here; this keeps the emulator safe on its own.
Result<nlohmann::json> ParseBody(const std::string& body) {
  if (body.empty()) return nlohmann::json();
  auto value = NestsAtMost(body, kMaxRequestDepth) ? nlohmann::json::parse(body, nullptr, false)
                                                   : nlohmann::json(nlohmann::json::value_t::discarded);
  if (!value.is_object()) return Refuse(400, "InvalidBody", std::string(msg::kBodyNotObject));
  return value;
}

EmulatorReply Refused(const Error& error) {
  const Refusal* refusal = error.As<Refusal>();
  if (refusal == nullptr) return EmulatorReply{500, "InternalError", error.message()};
  return EmulatorReply{refusal->status, refusal->code, error.message()};
}

}  // namespace

Result<std::unique_ptr<Emulator>> Emulator::Open(Kinds kinds, const StoreSettings& settings,
                                                 Store::Clock clock) {
  std::unique_ptr<Emulator> emulator(new Emulator(std::move(kinds)));
  auto store = Store::Open(emulator->kinds_, settings, std::move(clock));
  if (!store) return store.error();
  emulator->store_ = std::move(*store);
  return emulator;
}

std::optional<EmulatorReply> Emulator::Answer(const EmulatorRequest& request) const {
  const KindAction* action = kinds_.Find(request.product, request.action);
  if (action == nullptr) return std::nullopt;
  const Kind& kind = *action->kind;
  auto body = ParseBody(request.body);
  if (!body) return Refused(body.error());
  ordered_json members = Members(kind, request.query, *body);

  if (action->role == Role::kCreate) {
    auto token = TokenOf(request, members);
    auto item = store_->Create(kind, Overlay(kind, members), token ? &*token : nullptr);
    if (!item) return Refused(item.error());
    return EmulatorReply{200, "", CreatedAnswer(kind, request, *item)};
  }
  if (action->role == Role::kList) {
    auto items = store_->Select(kind, [&](const Item& item) {
      for (const auto& [name, value] : members.items()) {
        auto own = item.find(name);
        if (!IsPagingMember(name) && own != item.end() && Text(*own) != Text(value)) return false;
      }
      return true;
    });
    return EmulatorReply{200, "", ListAnswer(request, std::move(items), members)};
  }
  auto id = IdOf(kind, members);
  if (!id) return std::nullopt;
  if (action->role == Role::kShow) {
    auto item = store_->Get(kind, *id);
    if (!item) return Refused(item.error());
    return EmulatorReply{200, "", ShownAnswer(request, *item)};
  }
  auto item = action->role == Role::kModify ? store_->Modify(kind, *id, Overlay(kind, members))
                                            : store_->Delete(kind, *id);
  if (!item) return Refused(item.error());
  return EmulatorReply{200, "", ChangedAnswer(kind, request, *item)};
}

}  // namespace qelvo::sandbox
