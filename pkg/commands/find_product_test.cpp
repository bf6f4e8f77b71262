// Finding a product by code and an action by name in a loaded table, and
// the order that the binary searches rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/commands/command_table.h"

namespace qelvo::commands {
namespace {

// Products come in the given order, with no actions and the name equal to the code; nothing is
// sorted here, so tests can build tables that loading refuses.
CommandTable TableOf(std::initializer_list<std::string_view> codes) {
  CommandTable table;
  for (std::string_view code : codes) {
    ProductSummary p;
    p.Code = code;
    p.Name = code;
    table.Products.push_back(std::move(p));
  }
  return table;
}

TEST(FindProductTest, FindsEveryCodeAndNothingElse) {
  // The codes are in ascending byte order, qb before qb2 before qc, as loading requires.
  const std::string bytes = SerializeCommandTable(TableOf({"qa", "qb", "qb2", "qc", "qsql-pg"}));
  auto table = LoadCommandTable(bytes);
  ASSERT_TRUE(table.ok()) << table.error().message();
  for (std::string_view code : {"qa", "qb", "qb2", "qc", "qsql-pg"}) {
    const ProductSummary* found = FindProduct(*table, code);
    ASSERT_NE(found, nullptr) << code;
    EXPECT_EQ(found->Code, code);
    EXPECT_TRUE(found->Actions().empty());
  }
  // The absent codes include the empty code, prefixes of present ones (q, qsql), one that sorts
  // between qb and qb2, one past the end, and an upper-case variant; none of them is found.
  for (std::string_view absent : {"", "q", "qb1", "qd", "qsql", "QA"}) {
    EXPECT_EQ(FindProduct(*table, absent), nullptr) << absent;
  }
}

TEST(FindProductTest, ATableOutOfCodeOrderIsRefused) {
  // Loading refuses codes in descending order and also a repeated code, so codes must be strictly
  // ascending.
  EXPECT_FALSE(LoadCommandTable(SerializeCommandTable(TableOf({"qb", "qa"}))).ok());
  EXPECT_FALSE(LoadCommandTable(SerializeCommandTable(TableOf({"qa", "qa"}))).ok());
}

// Each action gets a path and one parameter derived from its name, so a lookup that lands on the
// wrong record shows in every field.
CommandTable TableWithActions(const std::vector<std::string_view>& names) {
  CommandTable table = TableOf({"qa"});
  for (std::string_view name : names) {
    ActionSummary a;
    a.Name = name;
    a.Method = "GET";
    // The path is kept in the table's Arena so that the view has an owner inside the table.
    a.Path = table.Arena.emplace_back("/v1/" + std::string(name));
    a.DocParsed = true;
    a.Params.push_back(ParamSummary{name, true, true, "String", "desc", "ex"});
    table.Products[0].MutableActions().push_back(a);
  }
  return table;
}

// Five actions in a table as built, and as serialized and loaded again:
// both are read the same way.
struct BuiltAndLoaded {
  // Members are initialised in declaration order: built from names, bytes from built, then loaded
  // from bytes, whose views point into bytes, so bytes must stay declared before loaded.
  const std::vector<std::string_view> names = {"Create", "Delete", "Describe", "DescribeAll", "Modify"};
  const CommandTable built = TableWithActions(names);
  const std::string bytes = SerializeCommandTable(built);
  const Result<CommandTable> loaded = LoadCommandTable(bytes);
};

TEST(FindActionTest, FindsOneActionWithAllItsFieldsInBuiltAndLoadedTables) {
  BuiltAndLoaded tables;
  const auto& names = tables.names;
  ASSERT_TRUE(tables.loaded.ok()) << tables.loaded.error().message();
  for (const CommandTable* table : {&tables.built, &*tables.loaded}) {
    const ProductSummary& product = table->Products[0];
    for (std::string_view name : names) {
      const ActionSummary* found = product.FindAction(name);
      ASSERT_NE(found, nullptr) << name;
      EXPECT_EQ(found->Name, name);
      EXPECT_EQ(found->Path, "/v1/" + std::string(name));
      ASSERT_EQ(found->Params.size(), 1u);
      EXPECT_EQ(found->Params[0].Name, name);
    }
    // The misses cover the empty name, a name before the first, a prefix, a name one letter
    // longer, one past the last, and a lower-case variant.
    for (std::string_view absent : {"", "A", "Describ", "DescribeAlll", "Zzz", "create"}) {
      EXPECT_EQ(product.FindAction(absent), nullptr) << absent;
    }
  }
}

// find keeps each action's place in its product, and reads the action
// there without searching the product's actions.
TEST(FindActionTest, TheActionAtAPlaceIsTheOneFoundByItsName) {
  BuiltAndLoaded tables;
  const auto& names = tables.names;
  ASSERT_TRUE(tables.loaded.ok()) << tables.loaded.error().message();
  for (const CommandTable* table : {&tables.built, &*tables.loaded}) {
    const ProductSummary& product = table->Products[0];
    // Every other one first, so that both orders of reading meet a read action.
    for (size_t k : {1, 3, 0, 1, 2, 3, 4}) {
      const ActionSummary* at = product.ActionAt(k);
      ASSERT_NE(at, nullptr) << k;
      EXPECT_EQ(at->Name, names[k]);
      EXPECT_EQ(at->Params[0].Name, names[k]);
      // ActionAt and FindAction return the same object, not merely equal copies.
      EXPECT_EQ(product.FindAction(names[k]), at) << k;
    }
    // A place at or past the end, however large, gives nullptr.
    EXPECT_EQ(product.ActionAt(names.size()), nullptr);
    EXPECT_EQ(product.ActionAt(size_t{1} << 40), nullptr);
  }
}

TEST(FindActionTest, AnActionFoundFirstStaysValidWhenAllAreReadLater) {
  CommandTable built = TableWithActions({"Create", "Delete"});
  const std::string bytes = SerializeCommandTable(built);
  auto loaded = LoadCommandTable(bytes);
  ASSERT_TRUE(loaded.ok());
  const ProductSummary& product = loaded->Products[0];
  // FindAction is called before Actions(), and both the found pointer and the vector are checked
  // afterwards.
  const ActionSummary* found = product.FindAction("Delete");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(product.Actions().size(), 2u);
  EXPECT_EQ(product.Actions()[1].Name, "Delete");
  EXPECT_EQ(found->Name, "Delete");
  EXPECT_EQ(found->Params[0].Name, "Delete");
}

}  // namespace
}  // namespace qelvo::commands
