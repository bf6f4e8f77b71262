// Listing a product's actions by their heads: the heads a loaded table
// reads from the start of each record say what the whole actions say.
#include <gtest/gtest.h>

#include <string>

#include "pkg/commands/command_table.h"

namespace qelvo::commands {
namespace {

// One case per action, with fields matching ActionHead's.
struct HeadCase {
  std::string_view Name;
  bool DocParsed;
  std::string_view CName;
  bool HasComplexParams;
  bool HasResExample;
};

// Builds a single product "qa" whose later fields depend on the head flags, so a head read with
// the wrong length would shift them.
CommandTable TableWithHeads(std::initializer_list<HeadCase> cases) {
  CommandTable table;
  ProductSummary product;
  product.Code = "qa";
  table.Products.push_back(std::move(product));
  for (const HeadCase& c : cases) {
    ActionSummary a;
    a.Name = c.Name;
    a.DocParsed = c.DocParsed;
    a.CName = c.CName;
    a.HasComplexParams = c.HasComplexParams;
    a.HasResExample = c.HasResExample;
    a.Method = "POST";
    // A deque keeps its earlier strings in place as more are added, so earlier Path views stay
    // valid.
    a.Path = table.Arena.emplace_back("/v1/" + std::string(c.Name));
    a.DocError = c.DocParsed ? "" : "bad document";
    a.ComplexSection = c.HasComplexParams ? "\nComplex Parameter:\n  x\n" : "";
    a.ExampleSection = c.HasResExample ? "\nResponse Example:\n{}\n" : "";
    // Every action gets the same single parameter, whose example "i-1" is checked after loading.
    a.Params.push_back(ParamSummary{"Id", true, true, "String", "the id", "i-1"});
    table.Products[0].MutableActions().push_back(a);
  }
  return table;
}

TEST(ActionHeadsTest, HeadsOfBuiltAndLoadedTablesMatchTheirActions) {
  // The cases are in name order, which the serialised records keep and the binary search relies
  // on.
  CommandTable built = TableWithHeads({
      {"Broken", false, "", false, false},
      {"Create", true, "Create a thing", true, true},
      {"Delete", true, "", false, true},
      {"Describe", true, "Describe things", true, false},
  });
  const std::string bytes = SerializeCommandTable(built);
  auto loaded = LoadCommandTable(bytes);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  const auto& actions = built.Products[0].Actions();
  // The built table gets its heads from HeadOf and the loaded one reads them from the bytes; both
  // must match the built actions.
  for (const CommandTable* table : {&built, &*loaded}) {
    const auto heads = table->Products[0].ActionHeads();
    ASSERT_EQ(heads.size(), actions.size());
    for (size_t i = 0; i < heads.size(); ++i) {
      EXPECT_EQ(heads[i].Name, actions[i].Name);
      EXPECT_EQ(heads[i].DocParsed, actions[i].DocParsed) << heads[i].Name;
      EXPECT_EQ(heads[i].CName, actions[i].CName) << heads[i].Name;
      EXPECT_EQ(heads[i].HasComplexParams, actions[i].HasComplexParams) << heads[i].Name;
      EXPECT_EQ(heads[i].HasResExample, actions[i].HasResExample) << heads[i].Name;
    }
  }
  // The rest of an action still reads whole after its head was listed.
  const ActionSummary* create = loaded->Products[0].FindAction("Create");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->Path, "/v1/Create");
  EXPECT_EQ(create->ExampleSection, "\nResponse Example:\n{}\n");
  ASSERT_EQ(create->Params.size(), 1u);
  EXPECT_EQ(create->Params[0].Example, "i-1");
}

TEST(ActionHeadsTest, AnActionFoundAgainIsTheOneReadFirst) {
  CommandTable built = TableWithHeads({{"Create", true, "c", false, false}, {"Delete", true, "d", false, false}});
  const std::string bytes = SerializeCommandTable(built);
  auto loaded = LoadCommandTable(bytes);
  ASSERT_TRUE(loaded.ok());
  const ProductSummary& product = loaded->Products[0];
  // The first lookup decodes Delete into the product's cache.
  const ActionSummary* first = product.FindAction("Delete");
  ASSERT_NE(first, nullptr);
  // The second lookup finds Delete in the cache and returns the same pointer.
  EXPECT_EQ(product.FindAction("Delete"), first);
  // A different name must not come back as the cached Delete.
  EXPECT_NE(product.FindAction("Create"), first);
}

}  // namespace
}  // namespace qelvo::commands
