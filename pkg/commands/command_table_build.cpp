/*
 * Builds the command table from a catalogue file tree: it reads and decodes the action index
 * first, then summarises every product and each of its actions by parsing that action's own
 * document. Each string a summary holds is copied into the table's Arena through Keep, so the
 * summaries carry views whose owner is the table. Failures do not stop the build. An index failure
 * sets RegistryError and leaves no products. A document failure is recorded on its action and in
 * Warnings. The first parameter type KindOf does not know is kept in Unknown.
 */
#include "pkg/commands/command_table_build.h"

#include "pkg/catalogue/index.h"
#include "pkg/commands/help_sections.h"
#include "pkg/commands/messages.h"
#include "pkg/commands/param_types.h"
#include "pkg/docparser/docparser.h"

namespace qelvo::commands {
namespace {

// Moves the text into the table's Arena and returns a view of the stored copy, so the view is tied
// to the table rather than to the caller's argument.
std::string_view Keep(CommandTable& table, std::string text) {
  return table.Arena.emplace_back(std::move(text));
}

// Appends one ParamSummary per definition, in the given order, marked as query or body by the
// flag; the caller passes query parameters first, so they precede body ones.
void AddParams(CommandTable& table, const std::vector<docparser::ParamDef>& params, bool query,
               ActionSummary& action) {
  for (const auto& p : params) {
    action.Params.push_back(ParamSummary{Keep(table, p.Name), p.Required, query, Keep(table, p.Type),
                                         Keep(table, p.Desc), Keep(table, p.Example)});
    // One parameter with children is enough to mark the whole action as having complex parameters.
    if (!p.children().empty()) action.HasComplexParams = true;
    // Only the first unknown type in the whole table is kept: once Unknown is set, later ones are
    // skipped. Its views come from the stored summary, so they point into the Arena.
    if (!table.Unknown && KindOf(p.Type) == ParamKind::kUnknown) {
      table.Unknown = UnknownParamType{action.Params.back().Type, action.Params.back().Name};
    }
  }
}

ActionSummary SummariseAction(CommandTable& table, const catalogue::FS& files,
                              std::string_view product, const catalogue::productMeta& meta,
                              const std::string& name, const catalogue::actionMeta& action) {
  ActionSummary a;
  a.Name = Keep(table, name);
  a.Path = Keep(table, action.URI);
  a.Endpoint = Keep(table, catalogue::EffectiveEndpoint(meta, action));
  a.IndexMethod = Keep(table, action.Method);
  // Method starts as the index's method and is replaced by the document's when the document names
  // one; IndexMethod keeps the index's method, which is also the one used to look the document up.
  a.Method = a.IndexMethod;
  auto doc = docparser::ParseDocFromFS(files, "api", product, action.Method, action.URI);
  // When the document cannot be read or parsed, the action keeps only its index data: DocParsed
  // stays false, no parameters are added, and the same message goes into Warnings with the product
  // code.
  if (!doc.ok()) {
    a.DocError = Keep(table, doc.error().message());
    table.Warnings.push_back(DocWarning{Keep(table, std::string(product)), a.Name, a.DocError});
    return a;
  }
  a.DocParsed = true;
  if (!doc->Method.empty()) a.Method = Keep(table, doc->Method);
  a.CName = Keep(table, doc->CName);
  // An empty response example counts as none.
  a.HasResExample = !doc->ResExample.empty();
  a.ComplexSection = Keep(table, complexParameterSection(*doc));
  a.ExampleSection = Keep(table, responseExampleSection(*doc));
  AddParams(table, doc->QueryParams, true, a);
  AddParams(table, doc->BodyParams, false, a);
  return a;
}

}  // namespace

// Products and actions come out in the order the decoded index iterates them; the fixture test
// expects that order to be sorted by code and by action name.
CommandTable BuildCommandTable(const catalogue::FS& files) {
  CommandTable table;
  auto text = files.ReadFile("api/action.json");
  if (!text.ok()) {
    // The message prefix is followed by the reader's error, and Products stays empty.
    table.RegistryError = msg::kReadIndexFailed + text.error().message();
    return table;
  }
  auto index = catalogue::DecodeActionIndex(*text);
  if (!index.ok()) {
    table.RegistryError = msg::kDecodeIndexFailed + index.error().message();
    return table;
  }
  for (const auto& [code, meta] : *index) {
    ProductSummary p;
    p.Code = Keep(table, code);
    p.Name = Keep(table, meta.Name);
    for (const auto& [name, action] : meta.Actions) {
      p.MutableActions().push_back(SummariseAction(table, files, code, meta, name, action));
    }
    table.Products.push_back(std::move(p));
  }
  return table;
}

}  // namespace qelvo::commands
