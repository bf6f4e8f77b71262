/*
 * Builds the two extra help sections from a parsed API document. complexParameterSection runs each
 * query parameter and then each body parameter through AppendTopLevel. Each top-level parameter
 * that has members is written there, and formatChildrenTree then writes its member tree
 * recursively. responseExampleSection trims the stored example and puts a heading before it.
 */
#include "pkg/commands/help_sections.h"

#include "pkg/base/strings.h"
#include "pkg/commands/messages.h"

namespace qelvo::commands {
namespace {

// A top-level line has no description; only member lines carry one.
void AppendTopLevel(const docparser::ParamDef& p, bool query, std::string& out) {
  if (p.children().empty()) return;
  out += p.Name;
  out += " [";
  out += p.Type;
  out += "]";
  // Example: a required body parameter tags gives "tags [Array of Objects]" followed by
  // kTopRequired, without the query mark.
  if (query) out += msg::kQueryMark;
  if (p.Required) out += msg::kTopRequired;
  out += "\n";
  formatChildrenTree(p.children(), "", out);
}

}  // namespace

std::string complexParameterSection(const docparser::APIDoc& doc) {
  std::string text;
  for (const auto& p : doc.QueryParams) AppendTopLevel(p, true, text);
  for (const auto& p : doc.BodyParams) AppendTopLevel(p, false, text);
  // The heading is added only when at least one parameter produced lines.
  if (text.empty()) return "";
  return msg::kComplexHeading + text;
}

std::string responseExampleSection(const docparser::APIDoc& doc) {
  // A whitespace-only example, as in the blank product's document, yields an empty section.
  std::string_view example = TrimSpace(doc.ResExample);
  if (example.empty()) return "";
  std::string section = msg::kExampleHeading;
  section.append(example);
  section += "\n";
  return section;
}

// Each depth adds four blanks: "  - key" at the first level, "      - meta" below it, and so on.
// Members without a description end right after their type or required mark.
void formatChildrenTree(const std::vector<docparser::ParamDef>& members, const std::string& indent,
                        std::string& out) {
  for (const auto& m : members) {
    out += indent;
    out += "  - ";
    out += m.Name;
    out += " [";
    out += m.Type;
    out += "]";
    if (m.Required) out += msg::kMemberRequired;
    if (!m.Desc.empty()) {
      out += " ";
      out += m.Desc;
    }
    out += "\n";
    if (!m.children().empty()) formatChildrenTree(m.children(), indent + "    ", out);
  }
}

}  // namespace qelvo::commands
