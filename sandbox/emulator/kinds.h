// Resource kinds of the catalogue, found from action names alone so that no
// product needs a hand-written table: within a product, Create<X>, a list
// action (Describe<X>s or List<X>s) whose response example lists items with
// an <x>ID member, and optionally Delete<X>, Describe<X>Attribute or
// Describe<X> (one item) and Modify<X>... or Update<X>... form the kind X.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qelvo::sandbox {

struct Kind {
  std::string product;
  std::string name;             // "Vpc"
  std::string id_field;         // "vpcID"
  // The list example's first item: the template of new items.
  std::shared_ptr<const nlohmann::ordered_json> item;

  // "qnet Vpc": how the kind is named in the state file.
  std::string Key() const { return product + " " + name; }
};

enum class Role { kCreate, kList, kShow, kModify, kDelete };

// An action of the catalogue as kinds are found from it.
struct CatalogueAction {
  std::string product;
  std::string action;
  std::string example;  // the response example when it is a JSON object, else ""
};

struct KindAction {
  const Kind* kind;
  Role role;
};

class Kinds {
 public:
  Kinds() = default;
  Kinds(Kinds&&) = default;
  Kinds& operator=(Kinds&&) = default;
  Kinds(const Kinds&) = delete;
  Kinds& operator=(const Kinds&) = delete;

  static Kinds Discover(const std::vector<CatalogueAction>& actions);

  // Sorted by product, then by name.
  const std::vector<Kind>& All() const { return kinds_; }

  // The kind and role of an action; nullptr for an action outside every kind.
  const KindAction* Find(std::string_view product, std::string_view action) const;

 private:
  std::vector<Kind> kinds_;
  std::map<std::pair<std::string, std::string>, KindAction, std::less<>> actions_;
};

}  // namespace qelvo::sandbox
