// Finding a product by code in a loaded table, and the order that the binary
// search relies on.
#include <gtest/gtest.h>

#include <string>

#include "cmd/command_table.h"

namespace qelvo::cmd {
namespace {

// Products go in exactly the given order, each with its code as name and no actions, so the
// ordering checks of the loader are what is tested.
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
  // The codes are in byte order, including "qb2" after "qb" and a code with a hyphen.
  const std::string bytes = SerializeCommandTable(TableOf({"qa", "qb", "qb2", "qc", "qsql-pg"}));
  auto table = LoadCommandTable(bytes);
  ASSERT_TRUE(table.ok()) << table.error().message();
  for (std::string_view code : {"qa", "qb", "qb2", "qc", "qsql-pg"}) {
    const ProductSummary* found = FindProduct(*table, code);
    ASSERT_NE(found, nullptr) << code;
    EXPECT_EQ(found->Code, code);
    EXPECT_TRUE(found->Actions().empty());
  }
  // Prefixes, codes that would fall between stored codes, the empty code and a different case must
  // all miss: the lookup matches exactly and is case-sensitive.
  for (std::string_view absent : {"", "q", "qb1", "qd", "qsql", "QA"}) {
    EXPECT_EQ(FindProduct(*table, absent), nullptr) << absent;
  }
}

TEST(FindProductTest, ATableOutOfCodeOrderIsRefused) {
  // Both a reversed pair and a duplicate code fail to load.
  EXPECT_FALSE(LoadCommandTable(SerializeCommandTable(TableOf({"qb", "qa"}))).ok());
  EXPECT_FALSE(LoadCommandTable(SerializeCommandTable(TableOf({"qa", "qa"}))).ok());
}

}  // namespace
}  // namespace qelvo::cmd
