// The formats for scripts and other programs, beside the indented JSON and
// the aligned table that people read: text lines for `while read`, CSV for
// spreadsheets, YAML, and JSON lines. Each writes a document's value in one
// pass (two for a list of mappings, whose columns are the union of its
// keys), so a large answer is never held whole as text.
#pragma once

#include <string_view>

#include "pkg/json/document.h"
#include "pkg/printer/chunked_output.h"

namespace qelvo::printer {

using FormatWriter = void (*)(json::Document::Ref value, ChunkedOutput& out);

// The writer of one of these formats by its name; nullptr for json, table
// and names that are no format.
FormatWriter FindFormatWriter(std::string_view name);

// Texts bare, other scalars as JSON, null as nothing; one line per element
// of a list, a mapping's values (or a list's elements) tab-separated on
// one line, in the table's column order, nested values as compact JSON.
void WriteText(json::Document::Ref value, ChunkedOutput& out);
// RFC 4180 with CRLF line ends: the table's headings and rows, or one
// column "value" for a scalar or a list that is not all mappings.
void WriteCSV(json::Document::Ref value, ChunkedOutput& out);
// YAML 1.2 in block style that reads back as the same JSON value, also by
// YAML 1.1 readers: texts quoted wherever they could be read as another type.
void WriteYAML(json::Document::Ref value, ChunkedOutput& out);
// One compact JSON value per line: each element of a list, else the value.
void WriteJSONLines(json::Document::Ref value, ChunkedOutput& out);

}  // namespace qelvo::printer
