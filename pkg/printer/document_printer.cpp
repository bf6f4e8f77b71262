// Printing a document's value. A large answer is written as it is encoded,
// in chunks, and its table is measured in one pass over the rows and
// written in a second, so neither the text nor the cells are ever held
// whole. Output is byte for byte that of the Value printer, which remains
// the path for everything but large lists.
#include <algorithm>
#include <vector>

#include "pkg/base/strings.h"
#include "pkg/json/json.h"
#include "pkg/printer/messages.h"
#include "pkg/printer/printer.h"

namespace qelvo::printer {
namespace {

using json::Document;

constexpr size_t kChunk = 1 << 20;
constexpr size_t kPadding = 2;  // as the aligner's

// '\t', '\n', '\v' and '\f', which the aligner reads as cell or line
// boundaries, are the bytes 9 to 12.
bool IsBoundary(unsigned char c) { return c - 9u < 4u; }

struct Measure {
  size_t width;  // in code points, as the aligner counts
  bool breaks;   // holds a boundary
};

// Both loops run over every byte without an early exit, which lets the
// compiler take many bytes a step; cells are short.
Measure MeasureCell(std::string_view text) {
  unsigned char high = 0;
  bool breaks = false;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    high |= b;
    breaks |= IsBoundary(b);
  }
  return {high < 0x80 ? text.size() : CodePointCount(text), breaks};
}

size_t Width(std::string_view text) {
  unsigned char high = 0;
  for (char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80 ? text.size() : CodePointCount(text);
}

// The cell of a value (stringifyValue's text), in scratch when it has to be
// made.
std::string_view CellText(Document::Ref v, std::string* scratch) {
  switch (v.kind()) {
    case json::Kind::kNull: return messages::kNil;
    case json::Kind::kBool: return v.as_bool() ? "true" : "false";
    case json::Kind::kString: return v.as_string();
    case json::Kind::kInt:
    case json::Kind::kDouble:
      scratch->clear();
      json::AppendDoubleDefault(v.as_double(), scratch);
      return *scratch;
    case json::Kind::kArray:
    case json::Kind::kObject: *scratch = json::Encode(v); return *scratch;
  }
  return messages::kNil;
}

// Keys are short: a byte loop beats a call to memcmp for each of the
// millions of comparisons a large table makes.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Adds the keys of object that headings (sorted) lacks; both are in byte
// order, so one merge walk tells.
void MergeKeys(Document::Ref object, std::vector<std::string_view>* headings) {
  size_t h = 0;
  bool missing = false;
  for (size_t i = 0, n = object.size(); i < n && !missing; ++i) {
    std::string_view key = object.member(i).key();
    // Most lists repeat one set of keys: equality is the common answer.
    while (h < headings->size() && !SameKey((*headings)[h], key) && (*headings)[h] < key) ++h;
    missing = h == headings->size() || !SameKey((*headings)[h], key);
  }
  if (!missing) return;
  for (size_t i = 0, n = object.size(); i < n; ++i) headings->push_back(object.member(i).key());
  std::sort(headings->begin(), headings->end());
  headings->erase(std::unique(headings->begin(), headings->end()), headings->end());
}

// Calls fn(column, value) for each heading, with a null Ref where the
// object lacks the key.
template <typename Fn>
void ForEachCell(Document::Ref object, const std::vector<std::string_view>& headings, Fn&& fn) {
  size_t i = 0, n = object.size();
  for (size_t column = 0; column < headings.size(); ++column) {
    const std::string_view heading = headings[column];
    // Keys the headings lack cannot occur: the headings are their union.
    if (i < n && SameKey(object.member(i).key(), heading)) {
      fn(column, object.member(i++));
    } else {
      fn(column, Document::Ref());
    }
  }
}

bool AllObjects(Document::Ref list) {
  bool all = true;
  list.ForEachElement([&](Document::Ref e) { all = all && e.is_object(); });
  return all;
}

}  // namespace

Status Printer::PrintValue(Document::Ref value) {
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
  if (value.is_array() && value.size() > 0 && AllObjects(value)) {
    bool done = false;
    Status printed = printDocumentMapSlice(value, &done);
    if (done) return printed;
  }
  return printValueAsTable(value.ToValue());
}

Status Printer::printDocumentMapSlice(Document::Ref list, bool* done) {
  std::vector<std::string_view> headings;
  list.ForEachElement([&](Document::Ref object) { MergeKeys(object, &headings); });
  // Lists of empty mappings print as the aligner treats empty lines.
  if (headings.empty()) return Status::Ok();
  std::vector<size_t> widths(headings.size());
  bool breaks = false;
  for (size_t column = 0; column < headings.size(); ++column) {
    Measure heading = MeasureCell(headings[column]);
    breaks = breaks || heading.breaks;
    widths[column] = std::max(heading.width, headings[column].size());
  }
  std::string scratch;
  list.ForEachElement([&](Document::Ref object) {
    ForEachCell(object, headings, [&](size_t column, Document::Ref v) {
      Measure cell = MeasureCell(CellText(v, &scratch));
      breaks = breaks || cell.breaks;
      widths[column] = std::max(widths[column], cell.width);
    });
  });
  if (breaks) return Status::Ok();
  *done = true;

  std::string out;
  out.reserve(kChunk + 4096);
  Status written = Status::Ok();
  auto end_cell = [&](size_t column, std::string_view cell) {
    out += cell;
    if (column + 1 < headings.size()) {
      out.append(widths[column] + kPadding - Width(cell), ' ');
    } else {
      out += '\n';
      if (out.size() >= kChunk && written.ok()) {
        written = write(out);
        out.clear();
      }
    }
  };
  for (size_t column = 0; column < headings.size(); ++column) end_cell(column, headings[column]);
  for (size_t column = 0; column < headings.size(); ++column) {
    end_cell(column, std::string(headings[column].size(), '-'));
  }
  list.ForEachElement([&](Document::Ref object) {
    ForEachCell(object, headings, [&](size_t column, Document::Ref v) { end_cell(column, CellText(v, &scratch)); });
  });
  if (written.ok()) written = write(out);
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
