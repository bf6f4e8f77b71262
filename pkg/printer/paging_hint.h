// A list call answers one page; someone reading a terminal is told when
// there is more than was shown, and how to get it.
#pragma once

#include <ostream>
#include <string>

#include "pkg/json/document.h"

namespace qelvo::printer {

// When answer's returnObj.totalCount exceeds the items of its
// returnObj.results and err is a terminal, one line on err naming both
// counts and --all-pages. Never on a pipe or a file: scripts read counts
// from the answer.
void PrintPagingHint(json::Document::Ref answer, std::ostream& err);
// The same line, or empty when there is nothing more; terminal or not.
std::string PagingHint(json::Document::Ref answer);

}  // namespace qelvo::printer
