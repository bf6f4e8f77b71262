// What the command tree needs of every product and action: names, help
// texts, methods, endpoints and top-level parameters. Deriving it means
// reading the action index and parsing all 1,485 API documents (12 MB of
// JSON), too slow for every start of a program run at every TAB; so the build
// derives it once with this very code (BuildCommandTable) and embeds the
// serialised result, and each start reads only the product list (kept apart
// from the actions, a few pages) and, of the one product the command line
// names, the heads of its actions when listing them or the one action it
// names (LoadCommandTable).
// Tests build it from small in-memory catalogues the same way.
#pragma once

#include <deque>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"

namespace qelvo::commands {

struct ParamSummary {
  std::string_view Name;
  bool Required = false;
  bool Query = false;  // a top-level query parameter; otherwise a body parameter
  std::string_view Type;
  std::string_view Desc;
  std::string_view Example;
};

// What a listing of a product's actions (help, completion, suggestions)
// needs of one action; a loaded table reads it from the start of the
// action's record, without its parameters or help sections.
struct ActionHead {
  std::string_view Name;
  bool DocParsed = false;
  std::string_view CName;
  bool HasComplexParams = false;  // some top-level parameter has members
  bool HasResExample = false;     // the document's response example is not empty
};

struct ActionSummary {
  std::string_view Name;
  std::string_view Method;    // the document's method when it gave one, else the index's
  std::string_view Path;      // the index's "uri"
  std::string_view Endpoint;  // the action's own service code, else its product's
  std::string_view IndexMethod;  // the method the document file is named by
  bool DocParsed = false;
  std::string_view DocError;  // message of the parse failure when !DocParsed
  std::string_view CName;
  bool HasComplexParams = false;  // some top-level parameter has members
  bool HasResExample = false;     // the document's response example is not empty
  std::string_view ComplexSection;  // the help page's "Complex Parameter:" section
  std::string_view ExampleSection;  // the help page's "Response Example:" section
  std::vector<ParamSummary> Params;  // query parameters, then body parameters
};

ActionHead HeadOf(const ActionSummary& action);

class ProductSummary {
 public:
  std::string_view Code;
  std::string_view Name;  // the index's "name", possibly empty

  // The product's actions, sorted by name. A loaded table reads them from
  // its bytes on first use.
  const std::vector<ActionSummary>& Actions() const;
  std::vector<ActionSummary>& MutableActions() { return actions_; }
  // The heads of the product's actions, sorted by name, read without
  // reading the actions themselves.
  std::vector<ActionHead> ActionHeads() const;
  // The action called name, by binary search; a loaded table reads only
  // that action's bytes, once. The result stays valid as long as the table.
  const ActionSummary* FindAction(std::string_view name) const;
  // The k-th action in order of names, or nullptr past the last; a loaded
  // table reads only that action's bytes, once, as FindAction does.
  const ActionSummary* ActionAt(size_t k) const;

  // Serialised actions, read by Actions() when first asked for.
  void SetPendingActions(std::string_view bytes) { pending_ = bytes; }

 private:
  mutable std::vector<ActionSummary> actions_;
  mutable std::optional<std::string_view> pending_;
  // Read by FindAction before Actions(). A forward_list, unlike a deque,
  // allocates nothing while empty: a table holds hundreds of products.
  mutable std::forward_list<ActionSummary> found_;
};

// An action whose document did not parse; reported at every start.
struct DocWarning {
  std::string_view Product;
  std::string_view Action;
  std::string_view Error;
};

// A parameter whose type the flags do not know: the program cannot serve it
// and stops.
struct UnknownParamType {
  std::string_view Type;
  std::string_view Name;
};

struct CommandTable {
  // Set when the index could not be read or decoded; Products is empty then.
  std::optional<std::string> RegistryError;
  std::vector<DocWarning> Warnings;        // in product, then action order
  std::optional<UnknownParamType> Unknown;  // the first one met
  std::vector<ProductSummary> Products;
  // Owns the texts when the table was built rather than loaded.
  std::deque<std::string> Arena;

  CommandTable() = default;
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;
  CommandTable(CommandTable&&) = default;
  CommandTable& operator=(CommandTable&&) = default;
};

// The product with this code, by binary search: Products is sorted by code
// (a built table takes the index's order, a loaded one is checked).
const ProductSummary* FindProduct(const CommandTable& table, std::string_view code);

// A compact binary form of a built table.
std::string SerializeCommandTable(const CommandTable& table);

// Reads a serialised table; its texts point into bytes, which must outlive it.
Result<CommandTable> LoadCommandTable(std::string_view bytes);

}  // namespace qelvo::commands
