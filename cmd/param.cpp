/*
 * Builds the parameter map of one action run from its flags and --body. registerParamFlag defines
 * one flag per parameter, typed by ParamKind. getAPIParams then walks the action's parameters in
 * catalogue order: query parameters are read as text through getFlagValue and QueryText, and the
 * others as JSON values through getFlagValueTyped. After that, the members of --body are merged on
 * top, the default region is filled in, and required names are checked last. A value from a flag,
 * the body or the default region therefore satisfies a requirement equally.
 */
#include "cmd/param.h"

#include <iostream>

#include "cmd/default_region.h"
#include "cmd/file_param.h"
#include "cmd/messages.h"
#include "pkg/base/strings.h"
#include "pkg/json/json.h"

namespace qelvo::cmd {
namespace {

// A type outside the known set is a defect of the catalogue itself; the
// program cannot serve that action correctly.
Error UnknownTypeError(const ParamSummary& param) {
  return Error(unknownParamTypeMessage(param.Type, param.Name), ErrorCode::kUnknownParamType);
}

// The cause's message is appended after the quoted parameter name, so the user sees which flag
// failed and why.
Error ReadError(const ParamSummary& param, ParamKind kind, const Error& cause) {
  const char* fmt = kind == ParamKind::kFloat ? msg::kParamReadErrorFloat : msg::kParamReadError;
  return Error::Wrap(Fill(fmt, {Quote(param.Name)}) + cause.message(), cause);
}

// Any successful read is present, even zero or false; the tests show "--count 0" giving "count":0.
template <class T>
Result<TypedValue> Present(Result<T> read, const ParamSummary& param, ParamKind kind) {
  if (!read.ok()) return ReadError(param, kind, read.error());
  return TypedValue{json::Value(*read), true};
}

Error ComplexJSONError(const ParamSummary& param, const Error& cause) {
  return Error::Wrap(Fill(msg::kParamJSONError, {Quote(param.Name)}) + cause.message(), cause);
}

// Empty text counts as absent instead of being decoded as JSON, so an empty complex flag leaves
// its parameter out of the map.
Result<TypedValue> DecodeComplex(const std::string& text, const ParamSummary& param) {
  if (text.empty()) return TypedValue{};
  auto value = decodeFlagJSON(text, std::cin, [&param](const Error& cause) { return ComplexJSONError(param, cause); });
  if (!value.ok()) return value.error();
  return TypedValue{std::move(*value), true};
}

// A query parameter's text; a complex one may come from a file ("@FILE"),
// whose JSON goes out compact.
Result<std::string> QueryText(cli::Command& command, const ParamSummary& param) {
  auto text = getFlagValue(command, param);
  // The text is returned unchanged when the read failed, the parameter is not complex, or the text
  // does not start with "@". A query value such as "{not json" is therefore passed through without
  // being decoded.
  if (!text.ok() || KindOf(param.Type) != ParamKind::kComplex || !text->starts_with("@")) return text;
  auto value = decodeFlagJSON(*text, std::cin, [&param](const Error& cause) { return ComplexJSONError(param, cause); });
  if (!value.ok()) return value.error();
  auto compact = json::Encode(*value, json::EncodeOptions{0, false});
  if (!compact.ok()) return ComplexJSONError(param, compact.error());
  return *compact;
}

// An empty body and a JSON null body both add nothing. Any other non-object is refused. Members
// overwrite flag values of the same name (flag "flag" replaced by body "body"), and a null member
// is stored as null.
Status AddBody(std::string_view body, ParamMap& params) {
  if (body.empty()) return Status();
  auto value = decodeFlagJSON(body, std::cin, [](const Error& cause) {
    return Error::Wrap(msg::kBodyJSONError + cause.message(), cause);
  });
  if (!value.ok()) return value.error();
  if (value->is_null()) return Status();
  if (!value->is_object()) {
    return Error(msg::kBodyJSONError + fileLabel(body) + msg::kBodyNotObject);
  }
  for (auto& [name, member] : value->as_object()) params[name] = std::move(member);
  return Status();
}

// A parameter counts as given whenever its name is in the map, even with a null value; a body of
// {"regionID": null} passes the check.
Status CheckRequired(const ActionSummary& action, const ParamMap& params) {
  std::string missing;
  for (const auto& p : action.Params) {
    if (!p.Required || params.count(p.Name) != 0) continue;
    if (!missing.empty()) missing += ", ";
    missing.append(p.Name);
  }
  if (missing.empty()) return Status();
  return Error(Fill(msg::kRequiredMissing, {missing}));
}

}  // namespace

// Plain substring matching, which is case-sensitive: "XObjectY" is complex, but "object" is not.
bool isComplexType(std::string_view type) {
  return type.find("Object") != std::string_view::npos ||
         type.find("Array") != std::string_view::npos ||
         type.find("Map") != std::string_view::npos;
}

std::string unknownParamTypeMessage(std::string_view type, std::string_view name) {
  return Fill(msg::kUnknownParamType, {Quote(type), name});
}

std::string paramUsage(const ParamSummary& param) {
  std::string usage = param.Required ? msg::kRequiredPrefix : "";
  if (!isComplexType(param.Type)) {
    usage.append(param.Desc);
  } else if (param.Type.find("Object") != std::string_view::npos) {
    // The test with description "%s" shows that the description is inserted as it is and not read
    // as a format.
    usage += Fill(msg::kComplexObjectUsage, {param.Type, param.Desc});
  } else {
    usage += Fill(msg::kComplexUsage, {param.Type, param.Desc});
  }
  if (!param.Example.empty()) usage += Fill(msg::kExampleSuffix, {param.Example});
  return usage;
}

// Each flag has no shorthand letter and a zero, empty or false default; the kUnknown case defines
// no flag at all.
void registerParamFlag(cli::Command& command, const ParamSummary& param) {
  cli::FlagSet& flags = command.Flags();
  std::string name(param.Name);
  switch (KindOf(param.Type)) {
    case ParamKind::kString:
    case ParamKind::kComplex: flags.String(name, 0, "", paramUsage(param)); break;
    case ParamKind::kInteger: flags.Int(name, 0, 0, paramUsage(param)); break;
    case ParamKind::kLong: flags.Int64(name, 0, 0, paramUsage(param)); break;
    case ParamKind::kFloat: flags.Float64(name, 0, 0, paramUsage(param)); break;
    case ParamKind::kBoolean: flags.Bool(name, 0, false, paramUsage(param)); break;
    // ActionRegistry refuses such a catalogue before any action command exists.
    case ParamKind::kUnknown: break;
  }
}

// Integer and long both read through IntValue. Floats use the default double format, so "--ratio
// 1000000" becomes "1e+06". The tests also show "--pageNo 0x10" arriving as "16".
Result<std::string> getFlagValue(cli::Command& command, const ParamSummary& param) {
  cli::Flag* flag = command.Flags().Lookup(param.Name);
  if (flag == nullptr || !flag->Changed()) return std::string();
  switch (KindOf(param.Type)) {
    case ParamKind::kInteger:
    case ParamKind::kLong: return std::to_string(flag->IntValue());
    case ParamKind::kFloat: return json::FormatDoubleDefault(flag->Float64Value());
    case ParamKind::kBoolean: return std::string(flag->BoolValue() ? "true" : "false");
    case ParamKind::kString:
    case ParamKind::kComplex: return flag->StringValue();
    case ParamKind::kUnknown: return UnknownTypeError(param);
  }
  return std::string();
}

// A string flag given as "" is absent, so "--regionID ''" still fails the required check.
Result<TypedValue> getFlagValueTyped(cli::Command& command, const ParamSummary& param) {
  cli::Flag* flag = command.Flags().Lookup(param.Name);
  if (flag == nullptr || !flag->Changed()) return TypedValue{};
  ParamKind kind = KindOf(param.Type);
  switch (kind) {
    case ParamKind::kInteger: return Present(command.GetInt(param.Name), param, kind);
    case ParamKind::kLong: return Present(command.GetInt64(param.Name), param, kind);
    case ParamKind::kFloat: return Present(command.GetFloat64(param.Name), param, kind);
    case ParamKind::kBoolean: return Present(command.GetBool(param.Name), param, kind);
    case ParamKind::kString: {
      auto text = command.GetString(param.Name);
      if (!text.ok()) return ReadError(param, kind, text.error());
      if (text->empty()) return TypedValue{};
      return TypedValue{json::Value(std::move(*text)), true};
    }
    case ParamKind::kComplex: {
      auto text = command.GetString(param.Name);
      if (!text.ok()) return ReadError(param, kind, text.error());
      return DecodeComplex(*text, param);
    }
    case ParamKind::kUnknown: return UnknownTypeError(param);
  }
  return TypedValue{};
}

// The order matters. Flags come first so that --body can override them. The default region is
// filled after the body, so a regionID from the body is already in the map. The required check
// runs last, over all three sources.
Result<ParamMap> getAPIParams(cli::Command& command, const ActionSummary* action,
                              std::string_view body, std::string_view default_region) {
  ParamMap params;
  if (action != nullptr) {
    for (const auto& p : action->Params) {
      if (p.Query) {
        auto text = QueryText(command, p);
        if (!text.ok()) return text.error();
        // Empty query text leaves the name out of the map entirely.
        if (!text->empty()) params[std::string(p.Name)] = std::move(*text);
        continue;
      }
      auto value = getFlagValueTyped(command, p);
      if (!value.ok()) return value.error();
      if (value->present) params[std::string(p.Name)] = std::move(value->value);
    }
  }
  if (Status st = AddBody(body, params); !st.ok()) return st.error();
  if (action != nullptr) {
    fillDefaultRegion(*action, default_region, params);
    if (Status st = CheckRequired(*action, params); !st.ok()) return st.error();
  }
  return params;
}

}  // namespace qelvo::cmd
