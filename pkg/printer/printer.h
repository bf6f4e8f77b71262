// Prints a query result on an output stream, as indented JSON, as an
// aligned text table, or in one of the formats for scripts (formats.h).
#pragma once

#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/base/terminal.h"
#include "pkg/json/document.h"
#include "pkg/json/value.h"

namespace qelvo::printer {

// Every output format, by the exact name that selects it.
inline constexpr std::array<std::string_view, 6> kFormatNames = {"json", "table", "text", "csv", "yaml", "jsonl"};

bool IsKnownFormat(std::string_view name);
// The line, with its line break, that an unknown format draws on the error
// stream (it still prints a table); empty for a known one.
std::string UnknownFormatWarning(std::string_view name);

class Printer {
 public:
  // format is the output setting as given: one of kFormatNames selects
  // that format; any other text (empty, "JSON", "Table", "yaml2") a table.
  explicit Printer(std::string format, std::ostream& out = std::cout)
      : Format(std::move(format)), out_(&out), terminal_(IsTerminal(out)) {}

  std::string Format;

  // On a terminal, control characters in the printed text (which comes from
  // the server) are escaped (EscapeControls); files and pipes get the bytes
  // as they are. Set from the stream; tests may say otherwise.
  void SetTerminal(bool terminal) { terminal_ = terminal; }

  Status PrintValue(const json::Value& value);
  // The same bytes as PrintValue(value.ToValue()), written in chunks of
  // about a megabyte without building the whole text (or a Value) first.
  Status PrintValue(json::Document::Ref value);
  // Two blanks per level, keys sorted, HTML-safe escaping, then a line break.
  Status PrintJSON(const json::Value& value);
  // headings and rows (each as long as headings) as aligned columns under a
  // rule of "-" as long as each heading in bytes. Only the aligner's final
  // flush can fail.
  Status PrintTable(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows);

 private:
  Status printValueAsTable(const json::Value& value);
  // One column per key, one row.
  Status printMapAsTable(const json::Object& object);
  // A table of mappings, or one "VALUE" column with a row per element.
  Status printSliceAsTable(const json::Array& array);
  // Headings are the union of the keys; a missing key shows as "<nil>".
  Status printMapSliceAsTable(const std::vector<const json::Object*>& objects);
  Status printEmpty();
  // value in the format named by Format other than json and table.
  Status printFormatted(json::Document::Ref value);
  // A table of a document's list of mappings: widths measured in a first
  // pass over the rows, lines written in a second; false in *done when an
  // element is not a mapping or a cell would break the columns (a tab or
  // line break in it).
  Status printDocumentMapSlice(json::Document::Ref list, bool* done);
  // text to the stream; fails once the stream has failed.
  Status write(std::string_view text);

  std::ostream* out_;
  bool terminal_;
};

// The text of a value in a table cell: "<nil>" for null, compact HTML-safe
// JSON for mappings and lists, texts unquoted, numbers in the %v notation
// (1e+06, 123456, 1e-05).
std::string stringifyValue(const json::Value& value);

// The elements of array as mappings and true when every one is a mapping
// (so also for an empty list); an empty list and false otherwise.
std::pair<std::vector<const json::Object*>, bool> normalizeMapSlice(const json::Array& array);

}  // namespace qelvo::printer
