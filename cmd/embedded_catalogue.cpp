#include "cmd/root.h"
#include "pkg/catalogue/fs.h"
#include "pkg/commands/embedded/embedded_table.h"

namespace qelvo::cmd {

const Catalogue& EmbeddedCatalogue() {
  static const Catalogue catalogue{&catalogue::Embedded(), &commands::EmbeddedTable(),
                                   commands::EmbeddedFindIndex()};
  return catalogue;
}

}  // namespace qelvo::cmd
