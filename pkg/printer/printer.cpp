/*
 * Routes a value to one of three outputs by format name. The name json gives indented JSON, a name
 * that FindFormatWriter knows streams through a ChunkedOutput, and any other name falls back to an
 * aligned table of strings built by the stringify helpers. On a terminal, control characters are
 * escaped in every output. IsKnownFormat and UnknownFormatWarning check a name against
 * kFormatNames.
 */
#include "pkg/printer/printer.h"

#include <algorithm>
#include <set>

#include "pkg/base/strings.h"
#include "pkg/json/json.h"
#include "pkg/printer/formats.h"
#include "pkg/printer/messages.h"
#include "pkg/printer/tabwriter.h"

namespace qelvo::printer {
namespace {

constexpr char kJSONFormat[] = "json";

std::string JoinTabs(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += '\t';
    line += cells[i];
  }
  return line;
}

// On a terminal every control character a server sent is escaped, but a
// CSV row still ends in CRLF.
std::string EscapeForTerminal(std::string_view text, bool crlf) {
  if (!crlf) return EscapeControls(text);
  std::string escaped;
  for (size_t start = 0; start < text.size();) {
    // Escapes each run between CRLF pairs and keeps the pairs. For "a,b\r\nc\r\n" the runs are
    // "a,b" and "c", and the loop ends when start reaches the size. A lone \r or \n inside a
    // quoted field is still escaped.
    size_t end = text.find("\r\n", start);
    escaped += EscapeControls(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    escaped += "\r\n";
    start = end + 2;
  }
  return escaped;
}

}  // namespace

bool IsKnownFormat(std::string_view name) {
  return std::find(kFormatNames.begin(), kFormatNames.end(), name) != kFormatNames.end();
}

std::string UnknownFormatWarning(std::string_view name) {
  if (IsKnownFormat(name)) return {};
  std::string known;
  for (std::string_view format : kFormatNames) {
    if (!known.empty()) known += ", ";
    known += format;
  }
  return Fill(messages::kUnknownFormat, {Quote(name), known});
}

Status Printer::PrintValue(const json::Value& value) {
  if (Format == kJSONFormat) return PrintJSON(value);
  if (FindFormatWriter(Format) != nullptr) {
    // The Value is turned into a Document, so both overloads share one writer path.
    json::Document document = json::Document::FromValue(value);
    return printFormatted(document.root());
  }
  return printValueAsTable(value);
}

Status Printer::printFormatted(json::Document::Ref value) {
  FormatWriter writer = FindFormatWriter(Format);
  if (terminal_) {
    std::string text;
    ChunkedOutput gathered([&](std::string_view chunk) {
      text.append(chunk);
      return Status::Ok();
    });
    // The whole output is gathered first, so EscapeForTerminal sees each CRLF pair intact.
    writer(value, gathered);
    if (Status st = gathered.Finish(); !st.ok()) return st;
    return write(EscapeForTerminal(text, Format == "csv"));
  }
  ChunkedOutput out([&](std::string_view chunk) { return write(chunk); });
  writer(value, out);
  Status written = out.Finish();
  // The flush comes before the stream check, so a failure in buffered bytes is also reported. A
  // failed chunk write and a bad stream both give kWriteFailed.
  out_->flush();
  if (!written.ok() || !*out_) return Error(messages::kWriteFailed);
  return Status::Ok();
}

Status Printer::PrintJSON(const json::Value& value) {
  json::EncodeOptions indented;
  indented.indent = 2;
  auto text = json::Encode(value, indented);
  // An encoding failure is wrapped with the kJSONFailed prefix and keeps the encoder's error.
  if (!text.ok()) return Error::Wrap(messages::kJSONFailed + text.error().message(), text.error());
  *out_ << (terminal_ ? EscapeControls(*text) : *text) << '\n';
  out_->flush();
  if (!*out_) return Error(std::string(messages::kJSONFailed) + messages::kWriteFailed);
  return Status::Ok();
}

Status Printer::PrintTable(const std::vector<std::string>& headings,
                           const std::vector<std::vector<std::string>>& rows) {
  TabWriter writer(*out_, 0, 2, ' ');
  std::vector<std::string> rules;
  rules.reserve(headings.size());
  // Each rule row is as many dashes as its heading has bytes: the heading "a" gets "-".
  for (const std::string& heading : headings) rules.emplace_back(heading.size(), '-');
  // Escaping the joined line escapes each cell: tabs and line breaks stay.
  auto line = [this](const std::vector<std::string>& cells) {
    // Escaping after the join leaves the separating tabs and the final newline unescaped.
    return (terminal_ ? EscapeControls(JoinTabs(cells)) : JoinTabs(cells)) + '\n';
  };
  writer.Write(line(headings));
  writer.Write(line(rules));
  for (const std::vector<std::string>& row : rows) writer.Write(line(row));
  return writer.Flush();
}

Status Printer::printValueAsTable(const json::Value& value) {
  if (value.is_null()) return printEmpty();
  if (value.is_object()) return printMapAsTable(value.as_object());
  if (value.is_array()) return printSliceAsTable(value.as_array());
  return PrintTable({messages::kValueHeading}, {{stringifyValue(value)}});
}

Status Printer::printMapAsTable(const json::Object& object) {
  if (object.empty()) return printEmpty();
  std::vector<std::string> headings;
  std::vector<std::string> row;
  // The object keeps its keys in byte order already.
  for (const auto& [key, value] : object) {
    headings.push_back(key);
    row.push_back(stringifyValue(value));
  }
  return PrintTable(headings, {row});
}

Status Printer::printSliceAsTable(const json::Array& array) {
  if (array.empty()) return printEmpty();
  // The table has columns only when every element is a mapping; one non-mapping element sends all
  // elements to the single VALUE column.
  auto [objects, all_objects] = normalizeMapSlice(array);
  if (all_objects) return printMapSliceAsTable(objects);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(array.size());
  for (const json::Value& element : array) rows.push_back({stringifyValue(element)});
  return PrintTable({messages::kValueHeading}, rows);
}

Status Printer::printMapSliceAsTable(const std::vector<const json::Object*>& objects) {
  // The headings are the sorted union of the keys. For [{"b":1},{"a":2}] the headings are a and b,
  // and the rows are "<nil> 1" and "2 <nil>".
  std::set<std::string> keys;
  for (const json::Object* object : objects) {
    for (const auto& [key, value] : *object) keys.insert(key);
  }
  std::vector<std::string> headings(keys.begin(), keys.end());
  std::vector<std::vector<std::string>> rows;
  rows.reserve(objects.size());
  for (const json::Object* object : objects) {
    std::vector<std::string> row;
    row.reserve(headings.size());
    for (const std::string& heading : headings) {
      auto it = object->find(heading);
      row.push_back(it == object->end() ? messages::kNil : stringifyValue(it->second));
    }
    rows.push_back(std::move(row));
  }
  return PrintTable(headings, rows);
}

// A failed write here is not reported: there is nothing left to print.
Status Printer::printEmpty() {
  *out_ << messages::kEmptyResult << '\n';
  return Status::Ok();
}

// Numbers use FormatDoubleDefault rather than the JSON form. A nested value that fails to encode
// falls back to DefaultText.
std::string stringifyValue(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::kNull: return messages::kNil;
    case json::Kind::kObject:
    case json::Kind::kArray: {
      auto text = json::Encode(value);
      return text.ok() ? *text : json::DefaultText(value);
    }
    case json::Kind::kString: return value.as_string();
    case json::Kind::kBool: return value.as_bool() ? "true" : "false";
    case json::Kind::kInt:
    case json::Kind::kDouble: return json::FormatDoubleDefault(value.as_number());
  }
  return messages::kNil;
}

// Stops at the first non-mapping and returns an empty list with false. The pointers refer into
// array and stay valid only while it lives.
std::pair<std::vector<const json::Object*>, bool> normalizeMapSlice(const json::Array& array) {
  std::vector<const json::Object*> objects;
  objects.reserve(array.size());
  for (const json::Value& element : array) {
    if (!element.is_object()) return {{}, false};
    objects.push_back(&element.as_object());
  }
  return {std::move(objects), true};
}

}  // namespace qelvo::printer
