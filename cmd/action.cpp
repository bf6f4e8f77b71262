#include "cmd/action.h"

#include <cstdlib>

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

// The action a command made from a head stands for, read when the command
// itself is reached: its name came from this very table.
const ActionSummary& ReachedAction(const ProductSummary& product, const cli::Command& self) {
  const ActionSummary* action = product.FindAction(self.Name());
  if (action == nullptr) std::abort();
  return *action;
}

// Listing a product's actions makes one of these per action, so it holds
// only the head's texts; the hooks capture just the product and find the
// action by the command's own name.
std::unique_ptr<cli::Command> newActionCommandFromHead(const ProductSummary& product, const ActionHead& action,
                                                       const Invocation& invocation) {
  auto command = std::make_unique<cli::Command>(std::string(action.Name));
  if (action.DocParsed && !action.CName.empty()) {
    command->SetShort(std::string(action.CName));
  } else {
    command->SetShort(Fill(msg::kActionShort, {product.Code, action.Name}));
  }
  command->SetRun([&product, &invocation](cli::Command& self, const cli::Args&) {
    return runAction(self, product, ReachedAction(product, self), invocation);
  });
  command->SetLazyInit([&product](cli::Command& self) {
    const ActionSummary& action = ReachedAction(product, self);
    self.SetLong(Fill(msg::kActionLong, {action.Path, product.Code, action.Name}));
    if (!action.DocParsed) return;
    for (const auto& p : action.Params) registerParamFlag(self, p);
    registerWorkflowFlags(self, action, describeTargetFor(product, action));
  });
  if (action.DocParsed && (action.HasComplexParams || action.HasResExample)) {
    command->SetHelpFunc([&product](cli::Command& self, const cli::Args& args) {
      cli::DefaultHelp(self, args);
      const ActionSummary& action = ReachedAction(product, self);
      if (action.HasComplexParams) printChildrenTree(self, action);
      if (action.HasResExample) printResExample(self, action);
    });
  }
  return command;
}

std::unique_ptr<cli::Command> newProductCommand(const ProductSummary& product, const Invocation& invocation) {
  auto command = std::make_unique<cli::Command>(std::string(product.Code));
  std::string name = DisplayName(product);
  command->SetLong(Fill(msg::kProductLong, {name}));
  command->SetShort(std::move(name));
  command->SetArgRule(cli::NoArgs);
  command->SetRun([](cli::Command& self, const cli::Args&) { return self.Help(); });
  // Help, suggestions and completion list the actions by their heads alone.
  command->SetLazySubCommands([&product, &invocation](cli::Command& self) {
    for (const auto& action : product.ActionHeads()) {
      self.AddCommand(newActionCommandFromHead(product, action, invocation));
    }
  });
  // Completing an action's name makes only the actions it may become.
  command->SetSubCommandPrefixMaker([&product, &invocation](std::string_view prefix) {
    std::vector<std::unique_ptr<cli::Command>> made;
    for (const auto& action : product.ActionHeads()) {
      if (action.Name.starts_with(prefix)) made.push_back(newActionCommandFromHead(product, action, invocation));
    }
    return made;
  });
  // Running or showing one action reads only that action.
  command->SetSubCommandFinder([&product, &invocation](std::string_view name) -> std::unique_ptr<cli::Command> {
    const ActionSummary* action = product.FindAction(name);
    return action != nullptr ? newActionCommandFromHead(product, HeadOf(*action), invocation) : nullptr;
  });
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newActionCommand(const ProductSummary& product, const ActionSummary& action,
                                               const Invocation& invocation) {
  return newActionCommandFromHead(product, HeadOf(action), invocation);
}

Status ActionRegistry(cli::Command& root, const Catalogue& catalogue, const Invocation& invocation,
                      std::ostream& warn) {
  const CommandTable& table = *catalogue.table;
  if (table.RegistryError) return Error(*table.RegistryError);
  for (const auto& w : table.Warnings) warn << Fill(msg::kDocWarning, {w.Product, w.Action, w.Error});
  if (table.Unknown) {
    return Error(unknownParamTypeMessage(table.Unknown->Type, table.Unknown->Name),
                 ErrorCode::kUnknownParamType);
  }
  // A start makes only the product commands its command line names; help,
  // suggestions and completion at the root list them all.
  root.SetLazySubCommands([&table, &invocation](cli::Command& self) {
    for (const auto& product : table.Products) self.AddCommand(newProductCommand(product, invocation));
  });
  root.SetSubCommandFinder([&table, &invocation](std::string_view code) -> std::unique_ptr<cli::Command> {
    const ProductSummary* product = FindProduct(table, code);
    return product != nullptr ? newProductCommand(*product, invocation) : nullptr;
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
