/*
 * Groups a flat list of catalogue actions by product, then makes a kind of every Create<X> whose
 * list action has a response example yielding an item template with a non-empty <x>ID string. A
 * second pass runs only after the kind vector is final. It maps each product and action pair to
 * its kind and the role it plays, so Find answers with a pointer into that vector.
 */
#include "sandbox/emulator/kinds.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace qelvo::sandbox {
namespace {

constexpr std::string_view kCreate = "Create";

// product -> action name -> action
using Catalogue = std::map<std::string, std::map<std::string, const CatalogueAction*>>;

// Pointers refer to elements of the caller's vector, so the result is valid only while that vector
// lives; a later duplicate of a product and action replaces the earlier one.
Catalogue ByProduct(const std::vector<CatalogueAction>& actions) {
  Catalogue catalogue;
  for (const CatalogueAction& action : actions) catalogue[action.product][action.action] = &action;
  return catalogue;
}

// Lowercases only the first character: "Vpc" gives "vpcID", "VpcPeering" gives "vpcPeeringID". The
// name must be non-empty, which Discover ensures by skipping a bare "Create".
std::string IdField(std::string_view name) {
  std::string field(name);
  field[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(field[0])));
  return field + "ID";
}

// The first item of the list example's returnObj.results, when it is an
// object whose id member is a non-empty string.
nlohmann::ordered_json ItemTemplate(const CatalogueAction& list, const std::string& id_field) {
  // Parsing without exceptions yields a discarded value for malformed text such as prose, and that
  // value is not an object, so such an example gives null.
  auto example = nlohmann::ordered_json::parse(list.example, nullptr, false);
  if (!example.is_object()) return nullptr;
  auto return_obj = example.find("returnObj");
  if (return_obj == example.end() || !return_obj->is_object()) return nullptr;
  auto results = return_obj->find("results");
  if (results == return_obj->end() || !results->is_array() || results->empty()) return nullptr;
  const auto& item = results->front();
  if (!item.is_object()) return nullptr;
  auto id = item.find(id_field);
  if (id == item.end() || !id->is_string() || id->get<std::string>().empty()) return nullptr;
  return item;
}

// Returns the first listed name the product has, so Describe<X>s wins over List<X>s when both
// exist.
const CatalogueAction* FirstOf(const std::map<std::string, const CatalogueAction*>& actions,
                     std::initializer_list<std::string> names) {
  for (const auto& name : names) {
    if (auto found = actions.find(name); found != actions.end()) return found->second;
  }
  return nullptr;
}

// The X of the longest Create<X> of the product that action continues at a
// word boundary after prefix ("ModifyVpcPeeringAttribute" gives "VpcPeering"
// when CreateVpcPeering exists, else "Vpc"), or "".
std::string LongestCreatedName(const std::map<std::string, const CatalogueAction*>& actions,
                               std::string_view action, std::string_view prefix) {
  std::string best;
  for (const auto& [name, _] : actions) {
    if (name.rfind(kCreate, 0) != 0 || name.size() == kCreate.size()) continue;
    std::string_view x = std::string_view(name).substr(kCreate.size());
    std::string_view rest = action.substr(prefix.size());
    if (rest.rfind(x, 0) != 0) continue;
    // For "ModifyVpcPeeringAttribute", rest is "VpcPeeringAttribute": "Vpc" is followed by 'P' and
    // "VpcPeering" by 'A', so both pass, and the longer one wins.
    bool boundary = rest.size() == x.size() || std::isupper(static_cast<unsigned char>(rest[x.size()]));
    if (boundary && x.size() > best.size()) best = x;
  }
  return best;
}

}  // namespace

Kinds Kinds::Discover(const std::vector<CatalogueAction>& all) {
  Kinds kinds;
  Catalogue catalogue = ByProduct(all);
  for (const auto& [product, actions] : catalogue) {
    for (const auto& [action, _] : actions) {
      if (action.rfind(kCreate, 0) != 0 || action.size() == kCreate.size()) continue;
      std::string x = action.substr(kCreate.size());
      const CatalogueAction* list = FirstOf(actions, {"Describe" + x + "s", "List" + x + "s"});
      if (list == nullptr) continue;
      std::string id_field = IdField(x);
      auto item = ItemTemplate(*list, id_field);
      if (item.is_null()) continue;
      // Kinds are pushed in map order, product then action name, so All() comes out sorted by
      // product and then by name.
      kinds.kinds_.push_back(
          Kind{product, x, id_field, std::make_shared<const nlohmann::ordered_json>(std::move(item))});
    }
  }
  // Pointers into kinds_ are taken only once it is complete.
  for (const Kind& kind : kinds.kinds_) {
    const auto& actions = catalogue.at(kind.product);
    // emplace keeps the first kind and role given to an action, so a later assignment of the same
    // name, from this kind or another, is ignored.
    auto assign = [&](const CatalogueAction* found, Role role) {
      if (found != nullptr) kinds.actions_.emplace(std::pair(kind.product, found->action), KindAction{&kind, role});
    };
    const std::string& x = kind.name;
    // at cannot throw here: the kind was made from this very Create action.
    assign(actions.at("Create" + x), Role::kCreate);
    assign(FirstOf(actions, {"Describe" + x + "s", "List" + x + "s"}), Role::kList);
    assign(FirstOf(actions, {"Delete" + x}), Role::kDelete);
    assign(FirstOf(actions, {"Describe" + x + "Attribute"}), Role::kShow);
    // Both show lookups run, so when Describe<X>Attribute and Describe<X> both exist, each takes
    // kShow.
    assign(FirstOf(actions, {"Describe" + x}), Role::kShow);
    for (const auto& [action, entry] : actions) {
      for (std::string_view prefix : {"Modify", "Update"}) {
        // An action modifies X only when X is the longest created name it continues.
        // ModifyVpcPeeringAttribute therefore goes to VpcPeering, or to no kind when VpcPeering
        // did not become one, and never to Vpc.
        if (action.rfind(prefix, 0) == 0 && LongestCreatedName(actions, action, prefix) == x) {
          assign(entry, Role::kModify);
        }
      }
    }
  }
  return kinds;
}

const KindAction* Kinds::Find(std::string_view product, std::string_view action) const {
  // Builds owning strings for the lookup; nullptr when no kind claimed the action.
  auto found = actions_.find(std::pair(std::string(product), std::string(action)));
  return found == actions_.end() ? nullptr : &found->second;
}

}  // namespace qelvo::sandbox
