/*
 * Builds the paging line from an answer's returnObj and writes it to err only when err is a
 * terminal. PagingHint does the checks and the formatting, and PrintPagingHint adds the terminal
 * test.
 */
#include "pkg/printer/paging_hint.h"

#include <string>

#include "pkg/base/strings.h"
#include "pkg/base/terminal.h"
#include "pkg/json/json.h"
#include "pkg/printer/messages.h"

namespace qelvo::printer {

std::string PagingHint(json::Document::Ref answer) {
  json::Document::Ref page = answer.find("returnObj");
  json::Document::Ref total = page.find("totalCount");
  json::Document::Ref results = page.find("results");
  if (!results.is_array()) return {};
  if (total.kind() != json::Kind::kDouble && total.kind() != json::Kind::kInt) return {};
  auto shown = static_cast<double>(results.size());
  // The negated comparison also returns empty when the total is NaN. Both counts go through
  // FormatDoubleJSON, so 1e6 shows as 1000000.
  if (!(total.as_double() > shown)) return {};
  return Fill(messages::kPagingHint, {json::FormatDoubleJSON(shown), json::FormatDoubleJSON(total.as_double())});
}

void PrintPagingHint(json::Document::Ref answer, std::ostream& err) {
  if (!IsTerminal(err)) return;
  std::string hint = PagingHint(answer);
  if (!hint.empty()) err << hint << std::flush;
}

}  // namespace qelvo::printer
