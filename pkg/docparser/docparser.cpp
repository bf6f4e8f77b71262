#include "pkg/docparser/docparser.h"

#include <simdjson.h>

#include <algorithm>
#include <optional>

#include "pkg/docparser/messages.h"
#include "pkg/docparser/raw.h"

namespace qelvo::docparser {
namespace {

namespace dom = simdjson::dom;

static_assert(catalogue::kReadPadding >= simdjson::SIMDJSON_PADDING,
              "catalogue files must be parseable in place");

// The catalogue's markers, compared as exact texts.
constexpr std::string_view kYes = "是";
constexpr std::string_view kHeaderCell = "参数";
constexpr std::string_view kChildTitlePrefix = "表 ";

// Parsers keep their buffers between documents (the build's command-table
// generator parses all ~1,500 in one process); no parsed value outlives the
// call that made it.
dom::parser& domParser() {
  thread_local dom::parser parser;
  return parser;
}

// Parses raw in place when enough readable bytes follow it, else from a copy.
simdjson::simdjson_result<dom::element> parseRaw(RawJSON raw) {
  bool in_place = raw.readable_after >= simdjson::SIMDJSON_PADDING;
  return domParser().parse(raw.text.data(), raw.text.size(), !in_place);
}

bool isJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

RawJSON trimmed(RawJSON raw) {
  while (!raw.text.empty() && isJSONSpace(raw.text.front())) raw.text.remove_prefix(1);
  while (!raw.text.empty() && isJSONSpace(raw.text.back())) {
    raw.text.remove_suffix(1);
    ++raw.readable_after;
  }
  return raw;
}

std::string_view typeName(dom::element_type type) {
  switch (type) {
    case dom::element_type::ARRAY: return "array";
    case dom::element_type::OBJECT: return "object";
    case dom::element_type::STRING: return "string";
    case dom::element_type::BOOL: return "bool";
    case dom::element_type::NULL_VALUE: return "null";
    default: return "number";
  }
}

// ---- The document ----

Error readerError(simdjson::error_code code) { return Error(simdjson::error_message(code)); }

// Walks the top-level members of an object document that the DOM parser has
// just accepted and yields the byte span of each member's value, in document
// order, up to the comma or closing brace after it. The DOM gives values but
// not where they stand; the text being valid JSON, a plain walk that skips
// strings and counts brackets finds them, through no part of the parser but
// its verdict.
class ValueSpans {
 public:
  explicit ValueSpans(std::string_view text) : text_(text), pos_(text.find('{') + 1) {}

  // The next member's value, or nothing when the text does not show the
  // expected key, colon, value, then comma or closing brace.
  std::optional<std::string_view> Next() {
    SkipSpace();
    if (!At('"')) return std::nullopt;
    SkipString();
    SkipSpace();
    if (!At(':')) return std::nullopt;
    ++pos_;
    SkipSpace();
    size_t start = pos_;
    SkipValue();
    SkipSpace();
    if (!At(',') && !At('}')) return std::nullopt;
    std::string_view value = text_.substr(start, pos_ - start);
    ++pos_;
    return value;
  }

 private:
  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // From an opening quote to past the closing one.
  void SkipString() {
    for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
      if (text_[pos_] == '\\') ++pos_;
    }
    ++pos_;
  }

  void SkipValue() {
    int depth = 0;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '"') {
        SkipString();
      } else if (c == '{' || c == '[') {
        ++depth;
        ++pos_;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return;  // the enclosing object's end: a scalar ran up to it
        --depth;
        ++pos_;
      } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
        return;
      } else {
        ++pos_;
      }
      if (depth == 0 && (c == '"' || c == '}' || c == ']')) return;
    }
  }

  std::string_view text_;
  size_t pos_;
};

// A text field: null leaves it as it is, any other type is an error.
Status decodeTextField(std::string_view key, dom::element value, std::string* out) {
  if (value.is_null()) return Status::Ok();
  std::string_view text;
  if (value.get_string().get(text)) return Error(messages::notText(key, typeName(value.type())));
  *out = text;
  return Status::Ok();
}

RawJSON* rawTarget(APIMetadata& m, std::string_view key) {
  if (key == "queryParamExplain") return &m.QueryParamExplain;
  if (key == "bodyParamExplain") return &m.BodyParamExplain;
  if (key == "resExample") return &m.ResExample;
  return nullptr;
}

std::string* textTarget(APIMetadata& m, std::string_view key) {
  if (key == "cname") return &m.CName;
  if (key == "uri") return &m.URI;
  if (key == "method") return &m.Method;
  return nullptr;
}

// ---- Sections ----
//
// The decoders follow the standard reader's rules for records: unknown keys
// are ignored, null leaves a record or text as it is (and empties a list),
// and any other wrong type rejects the whole section.

using dom::element;

bool decodeText(element v, std::string_view* out) {
  return v.is_null() || !v.get_string().get(*out);
}

std::string_view* rowField(TableRow& row, std::string_view key) {
  if (key == "describe") return &row.Describe;
  if (key == "example") return &row.Example;
  if (key == "isRequir") return &row.IsRequir;
  if (key == "lowerObject") return &row.LowerObject;
  if (key == "paramType") return &row.ParamType;
  if (key == "support_auto_recovery") return &row.SupportAutoRecovery;
  return nullptr;
}

bool decodeRow(element v, TableRow* row) {
  dom::object fields;
  if (v.is_null()) return true;
  if (v.get_object().get(fields)) return false;
  for (auto [key, value] : fields) {
    std::string_view* target = rowField(*row, key);
    if (target != nullptr && !decodeText(value, target)) return false;
  }
  return true;
}

bool decodeRows(element v, std::vector<TableRow>* rows) {
  dom::array items;
  rows->clear();
  if (v.is_null()) return true;
  if (v.get_array().get(items)) return false;
  rows->resize(items.size());
  size_t i = 0;
  for (element item : items) {
    if (!decodeRow(item, &(*rows)[i++])) return false;
  }
  return true;
}

bool decodeTable(element v, ParamTable* table) {
  dom::object fields;
  if (v.is_null()) return true;
  if (v.get_object().get(fields)) return false;
  for (auto [key, value] : fields) {
    bool ok = true;
    if (key == "isRootNode") ok = decodeText(value, &table->IsRootNode);
    if (key == "title") ok = decodeText(value, &table->Title);
    if (key == "thead") ok = decodeRows(value, &table->THead);
    if (key == "tbody") ok = decodeRows(value, &table->TBody);
    if (!ok) return false;
  }
  return true;
}

bool decodeWrap(element v, ParamTableWrap* wrap) {
  dom::object fields;
  if (v.is_null()) return true;
  if (v.get_object().get(fields)) return false;
  for (auto [key, value] : fields) {
    if (key == "table" && !decodeTable(value, &wrap->Table)) return false;
  }
  return true;
}

bool decodeSection(RawJSON raw, std::vector<ParamTableWrap>* tables) {
  element root;
  dom::array items;
  // Most sections are "" (no parameters): only a list or null can decode.
  raw = trimmed(raw);
  if (raw.text.empty() || (raw.text.front() != '[' && raw.text.front() != 'n')) return false;
  if (parseRaw(raw).get(root)) return false;
  if (root.is_null()) return true;
  if (root.get_array().get(items)) return false;
  tables->resize(items.size());
  size_t i = 0;
  for (element item : items) {
    if (!decodeWrap(item, &(*tables)[i++])) return false;
  }
  return true;
}

bool isParameter(const TableRow& row) {
  return !row.SupportAutoRecovery.empty() && row.SupportAutoRecovery != kHeaderCell;
}

ParamDef paramFromRow(const TableRow& row) {
  ParamDef p;
  p.Name = row.SupportAutoRecovery;
  p.Required = row.IsRequir == kYes;
  p.Type = row.ParamType;
  p.Desc = row.Describe;
  p.Example = row.Example;
  return p;
}

void recordChildTable(const ParamTable& table, ChildTables& tables) {
  std::vector<ParamDef> rows;
  for (const TableRow& row : table.TBody) {
    if (!isParameter(row)) continue;
    rows.push_back(paramFromRow(row));
    rows.back().LowerObject = row.LowerObject;
  }
  if (rows.empty()) return;
  std::string_view key = table.Title;
  if (key.starts_with(kChildTitlePrefix)) key.remove_prefix(kChildTitlePrefix.size());
  tables[std::string(key)] = ChildTable{std::move(rows), nullptr, false};
}

}  // namespace

const std::vector<ParamDef>& ParamDef::children() const {
  static const std::vector<ParamDef> kNone;
  return Children ? *Children : kNone;
}

std::string docFileName(std::string_view product, std::string_view method, std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  std::string flat(path);
  std::replace(flat.begin(), flat.end(), '/', '#');
  return std::string(product) + "/" + std::string(method) + "#" + flat + ".json";
}

Result<APIMetadata> decodeAPIMetadata(std::string_view text) {
  dom::parser& parser = domParser();
  dom::element root;
  dom::object members;
  if (auto error = parser.parse(text.data(), text.size(), false).get(root)) return readerError(error);
  if (root.get_object().get(members)) return Error(messages::notAnObject(typeName(root.type())));

  APIMetadata metadata;
  ValueSpans spans(text);
  const char* readable_end = text.data() + text.size() + catalogue::kReadPadding;
  for (auto [key, value] : members) {
    auto span = spans.Next();
    if (!span) return readerError(simdjson::TAPE_ERROR);
    if (std::string* target = textTarget(metadata, key)) {
      if (Status s = decodeTextField(key, value, target); !s) return s.error();
    } else if (RawJSON* raw = rawTarget(metadata, key)) {
      *raw = trimmed({*span, static_cast<size_t>(readable_end - (span->data() + span->size()))});
    }
  }
  return metadata;
}

std::vector<ParamDef> parseParamsFromRaw(RawJSON raw) {
  std::vector<ParamTableWrap> tables;
  if (!decodeSection(raw, &tables)) return {};

  bool has_root = std::any_of(tables.begin(), tables.end(),
                              [](const ParamTableWrap& w) { return w.Table.IsRootNode == kYes; });
  auto is_root = [&](const ParamTable& t) { return !has_root || t.IsRootNode == kYes; };
  ChildTables children;
  for (const ParamTableWrap& w : tables) {
    if (!is_root(w.Table)) recordChildTable(w.Table, children);
  }

  std::vector<ParamDef> params;
  for (const ParamTableWrap& w : tables) {
    if (!is_root(w.Table)) continue;
    for (const TableRow& row : w.Table.TBody) {
      if (!isParameter(row)) continue;
      params.push_back(paramFromRow(row));
      if (!row.LowerObject.empty()) params.back().Children = resolveChildren(row.LowerObject, children);
    }
  }
  return params;
}

std::shared_ptr<const std::vector<ParamDef>> resolveChildren(std::string_view link, ChildTables& tables) {
  // Depth-first with an explicit stack: a catalogue file may chain tables
  // arbitrarily deep.
  struct Frame {
    ChildTable* table;
    std::shared_ptr<std::vector<ParamDef>> list;
    size_t next = 0;
    ParamDef* owner = nullptr;  // the parameter that receives list when done
  };
  std::shared_ptr<const std::vector<ParamDef>> result;
  std::vector<Frame> stack;
  auto enter = [&](std::string_view name, ParamDef* owner) {
    auto it = tables.find(name);
    if (it == tables.end() || it->second.resolving) return;
    ChildTable& table = it->second;
    if (table.resolved) {
      (owner ? owner->Children : result) = table.resolved;
      return;
    }
    table.resolving = true;
    stack.push_back({&table, std::make_shared<std::vector<ParamDef>>(std::move(table.rows)), 0, owner});
  };

  enter(link, nullptr);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.list->size()) {
      ParamDef& p = (*top.list)[top.next++];
      if (!p.LowerObject.empty()) enter(p.LowerObject, &p);
      continue;
    }
    top.table->resolving = false;
    top.table->resolved = top.list;
    (top.owner ? top.owner->Children : result) = top.list;
    stack.pop_back();
  }
  return result;
}

std::string rawToString(RawJSON raw) {
  raw = trimmed(raw);
  if (raw.text.empty()) return "";
  if (raw.text.front() == '"' || raw.text == "null") {
    element value;
    if (!parseRaw(raw).get(value)) {
      if (value.is_null()) return "";
      if (value.is_string()) return std::string(value.get_string().value_unsafe());
    }
  }
  return std::string(raw.text);
}

APIDoc convertToAPIDoc(const APIMetadata& metadata) {
  APIDoc doc;
  doc.CName = metadata.CName;
  doc.Method = metadata.Method;
  doc.Path = metadata.URI;
  doc.QueryParams = parseParamsFromRaw(metadata.QueryParamExplain);
  doc.BodyParams = parseParamsFromRaw(metadata.BodyParamExplain);
  doc.ResExample = rawToString(metadata.ResExample);
  return doc;
}

Result<APIDoc> parseDocFromFS(const catalogue::FS& dir, std::string_view product, std::string_view method,
                              std::string_view path) {
  std::string name = docFileName(product, method, path);
  auto text = dir.ReadFile(name);
  if (!text.ok()) return messages::readMetadataFailed(name, text.error());
  auto metadata = decodeAPIMetadata(*text);
  if (!metadata.ok()) return messages::decodeMetadataFailed(metadata.error());
  APIDoc doc = convertToAPIDoc(*metadata);
  doc.Path = path;
  return doc;
}

Result<APIDoc> ParseDocFromFS(const catalogue::FS& files, std::string_view dir, std::string_view product,
                              std::string_view method, std::string_view path) {
  auto sub = files.Sub(dir);
  if (!sub.ok()) return messages::openDirFailed(dir, sub.error());
  return parseDocFromFS(*sub, product, method, path);
}

}  // namespace qelvo::docparser
