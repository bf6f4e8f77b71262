// The raw records of an API document and the steps that turn them into an
// APIDoc. ParseDocFromFS is the entry point; these are exposed for tests and
// tools that work on single sections.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/catalogue/fs.h"
#include "pkg/docparser/docparser.h"

namespace qelvo::docparser {

// The exact bytes of one JSON value as they stand in a document, from its
// first to its last character; empty when the key is absent. readable_after
// counts the bytes that may be read past the end of text: with enough of them
// the value is parsed in place, otherwise it is copied first.
struct RawJSON {
  std::string_view text;
  size_t readable_after = 0;
};

// One document as read: texts decoded, sections kept raw. The raw views point
// into the document's bytes.
struct APIMetadata {
  std::string CName;
  std::string URI;
  std::string Method;
  RawJSON QueryParamExplain;
  RawJSON BodyParamExplain;
  RawJSON ResExample;
};

// The records of one parameter section. Texts are views into the JSON
// parser's buffers and live only while the section is being converted.
struct TableRow {
  std::string_view Describe;
  std::string_view Example;
  std::string_view IsRequir;
  std::string_view LowerObject;
  std::string_view ParamType;
  std::string_view SupportAutoRecovery;  // the parameter's name
};

struct ParamTable {
  std::string_view IsRootNode;
  std::string_view Title;
  std::vector<TableRow> THead;
  std::vector<TableRow> TBody;
};

struct ParamTableWrap {
  ParamTable Table;
};

// A section's child tables by link name, each resolved once and then shared
// by every row that links it.
struct ChildTable {
  std::vector<ParamDef> rows;  // as recorded; moved out when resolved
  std::shared_ptr<const std::vector<ParamDef>> resolved;
  bool resolving = false;  // on the path being resolved: a link back here closes a loop
};
using ChildTables = std::map<std::string, ChildTable, std::less<>>;

// Reads product/<METHOD>#<path with / as #>.json from dir (the sub-tree of
// the catalogue) and converts it; Path is set to path.
Result<APIDoc> parseDocFromFS(const catalogue::FS& dir, std::string_view product, std::string_view method,
                              std::string_view path);

// The document's file name inside the catalogue directory.
std::string docFileName(std::string_view product, std::string_view method, std::string_view path);

// Decodes a whole document; text must be followed by catalogue::kReadPadding
// readable bytes.
Result<APIMetadata> decodeAPIMetadata(std::string_view text);

APIDoc convertToAPIDoc(const APIMetadata& metadata);

// Top-level parameters of one section, children resolved. A section of the
// wrong shape (or "", or null) has none.
std::vector<ParamDef> parseParamsFromRaw(RawJSON raw);

// The list recorded under link, children resolved; null when there is none.
// A link back into a table still being resolved is cut: that parameter gets
// no children, so a loop of tables cannot recurse without end.
std::shared_ptr<const std::vector<ParamDef>> resolveChildren(std::string_view link, ChildTables& tables);

// A JSON text's decoded value, "" for null or absence, else the raw bytes.
std::string rawToString(RawJSON raw);

}  // namespace qelvo::docparser
