// The command table derived from the embedded catalogue at build time
// (qelvo-gen-commands), and find's index of it, included as raw bytes like
// the catalogue itself.
#include <cstdio>
#include <cstdlib>

#include "pkg/commands/embedded/embedded_table.h"

__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    ".globl qelvo_command_table\n"
    ".hidden qelvo_command_table\n"
    "qelvo_command_table:\n"
    ".incbin \"" QELVO_COMMAND_TABLE "\"\n"
    ".globl qelvo_command_table_end\n"
    ".hidden qelvo_command_table_end\n"
    "qelvo_command_table_end:\n"
    ".balign 16\n"
    ".globl qelvo_find_index\n"
    ".hidden qelvo_find_index\n"
    "qelvo_find_index:\n"
    ".incbin \"" QELVO_FIND_INDEX "\"\n"
    ".globl qelvo_find_index_end\n"
    ".hidden qelvo_find_index_end\n"
    "qelvo_find_index_end:\n"
    ".popsection\n");

extern "C" __attribute__((visibility("hidden"))) const char qelvo_command_table[];
extern "C" __attribute__((visibility("hidden"))) const char qelvo_command_table_end[];
extern "C" __attribute__((visibility("hidden"))) const char qelvo_find_index[];
extern "C" __attribute__((visibility("hidden"))) const char qelvo_find_index_end[];

namespace qelvo::commands {
namespace {

CommandTable LoadEmbedded() {
  auto table = LoadCommandTable(
      std::string_view(qelvo_command_table, qelvo_command_table_end - qelvo_command_table));
  if (!table.ok()) {
    // Built by this very build: a failure means a broken build, not bad input.
    std::fprintf(stderr, "embedded command table: %s\n", table.error().message().c_str());
    std::abort();
  }
  return std::move(*table);
}

}  // namespace

const CommandTable& EmbeddedTable() {
  static const CommandTable table = LoadEmbedded();
  return table;
}

std::string_view EmbeddedFindIndex() {
  return std::string_view(qelvo_find_index, qelvo_find_index_end - qelvo_find_index);
}

}  // namespace qelvo::commands
