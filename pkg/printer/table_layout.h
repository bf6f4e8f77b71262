// The layout of a table of mappings read from a document: its headings
// (the union of the rows' keys, in byte order) and the width of each
// column, found in one pass over the rows. Lists repeat a few sets of keys
// ("shapes"); a row of a known shape is placed without comparing its keys
// to the headings, and the pass that writes the table reuses the placement.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/json/document.h"
#include "pkg/json/json.h"
#include "pkg/printer/cell_scan.h"

namespace qelvo::printer {

// The text of a value in a table cell. Numbers of a list repeat (sizes,
// counts, flags), and each is formatted twice, to measure and to write:
// their texts are kept in a small memo.
class CellFormatter {
 public:
  // Valid until the next call.
  std::string_view Text(json::Document::Ref v) {
    // Most cells are strings, read where they stand.
    return v.kind() == json::Kind::kString ? v.as_string() : OtherText(v);
  }

  // The width of a nested value's cell, in the measuring pass. Its JSON is
  // kept while the kept texts fit in budget bytes, and Text hands them out
  // again in the writing pass, which meets the nested cells in the same
  // order: each is encoded once, not measured and then encoded.
  size_t NestedWidth(json::Document::Ref v);
  void KeepNestedTexts(size_t budget);
  // The measuring pass notes each string cell's width, so the writing pass,
  // which meets them in the same order, need not read their bytes again.
  void NoteStringWidth(size_t width);

  // What later, which measured the rows after this one's, noted for the
  // writing pass, as though this one had measured them too.
  void Append(CellFormatter&& later);

  // A cell's text and width, in the writing pass.
  struct Cell {
    std::string_view text;
    size_t width;
  };
  Cell Written(json::Document::Ref v);

 private:
  std::string_view OtherText(json::Document::Ref v);
  bool HasKept();
  std::string_view NextKept();
  struct Number {
    uint64_t bits = 0;
    bool used = false;
    uint8_t length = 0;
    char text[30];
  };
  std::string_view NumberText(double d);

  std::string scratch_;
  json::ValueEncoder nested_;
  std::array<Number, 256> numbers_{};
  // The kept texts back to back, where each ends, and the next to hand out.
  struct Kept {
    std::string texts;
    std::vector<uint32_t> ends;
  };
  bool keeping_ = false;
  size_t budget_ = 0;
  std::vector<Kept> kept_;  // this pass's, then those of a later half's
  size_t next_segment_ = 0;
  size_t next_kept_ = 0;
  // A byte per string cell: the widths of a million cells take a megabyte.
  // Wider strings are measured again.
  static constexpr uint8_t kWideString = UINT8_MAX;
  std::vector<uint8_t> string_widths_;
  size_t next_string_ = 0;
};

class TableLayout {
 public:
  // Measures list, an array; nothing when an element is not an object. The
  // check rides on the measuring walk: a separate walk over a large list
  // costs a cache miss per element.
  static std::optional<TableLayout> Measure(json::Document::Ref list, CellFormatter& cells);
  // The headings and the placement of list's rows without measuring any
  // cell: every width() is then that of its heading alone. Nothing when an
  // element is not an object.
  static std::optional<TableLayout> Columns(json::Document::Ref list);

  const std::vector<std::string_view>& headings() const { return headings_; }
  size_t width(size_t column) const { return widths_[column]; }
  // A cell or heading holds a byte the aligner reads as a cell or line end.
  bool breaks() const { return breaks_; }

  // Calls fn(column, value) for each column of row (the row-th element of
  // the measured list), with a null Ref where it lacks the key.
  template <typename Fn>
  void ForEachCell(size_t row, json::Document::Ref object, Fn&& fn) const;

 private:
  static constexpr uint32_t kNoShape = UINT32_MAX;
  // Beyond this many shapes, rows are placed key by key: a list whose rows
  // all differ must not make each search longer.
  static constexpr size_t kMaxShapes = 64;

  struct Shape {
    std::vector<std::string_view> keys;
    std::vector<uint32_t> columns;  // of each key
  };

  // Lists of at least this many rows are measured in two halves at once.
  static constexpr size_t kHalvesFromRows = 4096;

  // Rows first to first + rows of list.
  static std::optional<TableLayout> Walk(json::Document::Ref list, size_t first, size_t rows, CellFormatter* cells);
  void Join(TableLayout&& later);
  void PlaceShapes();
  void MeasureRow(json::Document::Ref object, CellFormatter* cells);
  uint32_t FindShape(json::Document::Ref object);
  void AddKeys(json::Document::Ref object);
  std::vector<uint32_t> Place(json::Document::Ref object) const;
  // The cell's width.
  size_t Widen(size_t column, std::string_view cell);

  std::vector<std::string_view> headings_;
  std::vector<size_t> widths_;
  bool breaks_ = false;
  std::vector<Shape> shapes_;
  std::vector<uint32_t> row_shapes_;
  uint32_t last_shape_ = kNoShape;
};

template <typename Fn>
void TableLayout::ForEachCell(size_t row, json::Document::Ref object, Fn&& fn) const {
  std::vector<uint32_t> placed;
  const std::vector<uint32_t>* columns;
  if (row_shapes_[row] != kNoShape) {
    columns = &shapes_[row_shapes_[row]].columns;
  } else {
    placed = Place(object);
    columns = &placed;
  }
  size_t member = 0;
  for (size_t column = 0; column < headings_.size(); ++column) {
    if (member < columns->size() && (*columns)[member] == column) {
      fn(column, object.member(member++));
    } else {
      fn(column, json::Document::Ref());
    }
  }
}

}  // namespace qelvo::printer
