// Printing a document's value. A large answer is written as it is encoded,
// in chunks, and its table is measured in one pass over the rows and
// written in a second, so the text is never held whole; only nested cells'
// JSON is kept between the passes, within a budget. Output is byte for byte
// that of the Value printer, which remains the path for everything but
// large lists.
#include <string>

#include "pkg/json/json.h"
#include "pkg/printer/chunked_output.h"
#include "pkg/printer/formats.h"
#include "pkg/printer/messages.h"
#include "pkg/printer/printer.h"
#include "pkg/printer/table_layout.h"

namespace qelvo::printer {
namespace {

using json::Document;

constexpr size_t kPadding = 2;  // as the aligner's

}  // namespace

Status Printer::PrintValue(Document::Ref value) {
  if (FindFormatWriter(Format) != nullptr) return printFormatted(value);
  // Escaping for a terminal works on whole lines of text; a terminal is read
  // by a person, so the slower path that builds them costs nothing that matters.
  if (terminal_) return PrintValue(value.ToValue());
  if (Format == "json") {
    json::EncodeOptions indented;
    indented.indent = 2;
    Status written = json::EncodeTo(value, indented, [&](std::string_view chunk) { return write(chunk); });
    if (written.ok()) written = write("\n");
    out_->flush();
    if (!written.ok() || !*out_) return Error(std::string(messages::kJSONFailed) + messages::kWriteFailed);
    return Status::Ok();
  }
  if (value.is_array() && value.size() > 0) {
    bool done = false;
    Status printed = printDocumentMapSlice(value, &done);
    if (done) return printed;
  }
  return printValueAsTable(value.ToValue());
}

Status Printer::printDocumentMapSlice(Document::Ref list, bool* done) {
  CellFormatter cells;
  std::optional<TableLayout> measured = TableLayout::Measure(list, cells);
  if (!measured) return Status::Ok();
  const TableLayout& layout = *measured;
  const auto& headings = layout.headings();
  // Lists of empty mappings print as the aligner treats empty lines.
  if (headings.empty() || layout.breaks()) return Status::Ok();
  *done = true;

  ChunkedOutput out([&](std::string_view chunk) { return write(chunk); });
  auto end_cell = [&](size_t column, std::string_view cell, size_t width) {
    out.Append(cell);
    if (column + 1 < headings.size()) {
      out.Pad(layout.width(column) + kPadding - width);
    } else {
      out.Append("\n");
    }
  };
  for (size_t column = 0; column < headings.size(); ++column) {
    end_cell(column, headings[column], CellWidth(headings[column]));
  }
  for (size_t column = 0; column < headings.size(); ++column) {
    end_cell(column, std::string(headings[column].size(), '-'), headings[column].size());
  }
  size_t row = 0;
  list.ForEachElement([&](Document::Ref object) {
    layout.ForEachCell(row++, object, [&](size_t column, Document::Ref v) {
      CellFormatter::Cell cell = cells.Written(v);
      end_cell(column, cell.text, cell.width);
    });
  });
  Status written = out.Finish();
  out_->flush();
  if (!written.ok() || !*out_) return Error(messages::kWriteFailed);
  return Status::Ok();
}

Status Printer::write(std::string_view text) {
  out_->write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!*out_) return Error(messages::kWriteFailed);
  return Status::Ok();
}

}  // namespace qelvo::printer
