#include "cmd/action.h"

#include "cmd/executor.h"
#include "cmd/messages.h"
#include "cmd/param.h"
#include "cmd/workflow_flags.h"
#include "pkg/base/strings.h"
#include "pkg/cli/args.h"

namespace qelvo::cmd {
namespace {

std::string DisplayName(const ProductSummary& product) {
  return std::string(product.Name.empty() ? product.Code : product.Name);
}

std::unique_ptr<cli::Command> newProductCommand(const ProductSummary& product) {
  auto command = std::make_unique<cli::Command>(std::string(product.Code));
  std::string name = DisplayName(product);
  command->SetLong(Fill(msg::kProductLong, {name}));
  command->SetShort(std::move(name));
  command->SetArgRule(cli::NoArgs);
  command->SetRun([](cli::Command& self, const cli::Args&) { return self.Help(); });
  command->SetLazySubCommands([&product](cli::Command& self) {
    for (const auto& action : product.Actions()) self.AddCommand(newActionCommand(product, action));
  });
  // Running or showing one action reads only that action.
  command->SetSubCommandFinder([&product](std::string_view name) -> std::unique_ptr<cli::Command> {
    const ActionSummary* action = product.FindAction(name);
    return action != nullptr ? newActionCommand(product, *action) : nullptr;
  });
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newActionCommand(const ProductSummary& product,
                                               const ActionSummary& action) {
  auto command = std::make_unique<cli::Command>(std::string(action.Name));
  if (action.DocParsed && !action.CName.empty()) {
    command->SetShort(std::string(action.CName));
  } else {
    command->SetShort(Fill(msg::kActionShort, {product.Code, action.Name}));
  }
  command->SetLong(Fill(msg::kActionLong, {action.Path, product.Code, action.Name}));
  command->SetRun([&product, &action](cli::Command& self, const cli::Args&) {
    return runAction(self, product, action);
  });
  if (!action.DocParsed) return command;
  command->SetLazyInit([&action](cli::Command& self) {
    for (const auto& p : action.Params) registerParamFlag(self, p);
    registerWorkflowFlags(self);
  });
  if (action.HasComplexParams || action.HasResExample) {
    cli::HelpFn ordinary = command->HelpFunc();
    command->SetHelpFunc([ordinary, &action](cli::Command& self, const cli::Args& args) {
      ordinary(self, args);
      if (action.HasComplexParams) printChildrenTree(self, action);
      if (action.HasResExample) printResExample(self, action);
    });
  }
  return command;
}

Status ActionRegistry(cli::Command& root, const Catalogue& catalogue, std::ostream& warn) {
  const CommandTable& table = *catalogue.table;
  if (table.RegistryError) return Error(*table.RegistryError);
  for (const auto& w : table.Warnings) warn << Fill(msg::kDocWarning, {w.Product, w.Action, w.Error});
  if (table.Unknown) {
    return Error(unknownParamTypeMessage(table.Unknown->Type, table.Unknown->Name),
                 ErrorCode::kUnknownParamType);
  }
  // A start makes only the product commands its command line names; help,
  // suggestions and completion at the root list them all.
  root.SetLazySubCommands([&table](cli::Command& self) {
    for (const auto& product : table.Products) self.AddCommand(newProductCommand(product));
  });
  root.SetSubCommandFinder([&table](std::string_view code) -> std::unique_ptr<cli::Command> {
    const ProductSummary* product = FindProduct(table, code);
    return product != nullptr ? newProductCommand(*product) : nullptr;
  });
  return Status();
}

void printChildrenTree(cli::Command& command, const ActionSummary& action) {
  command.OutOrStdout() << action.ComplexSection;
}

void printResExample(cli::Command& command, const ActionSummary& action) {
  command.OutOrStdout() << action.ExampleSection;
}

}  // namespace qelvo::cmd
