/*
 * Builds the routing table from the catalogue once and answers lookups against it. Build reads and
 * decodes the action index and files each action under its effective endpoint, URI and method.
 * MakeRoute fills in the required names and the example from the action's API document, or leaves
 * them empty and warns. Find walks the three map levels and refuses with 404 or 405. SetAnswer
 * changes a route in place, and Routes and ServiceCodes only read the table. ServiceOfHost takes
 * the service code out of a Host header for Find.
 */
#include "sandbox/gateway/router.h"

#include <nlohmann/json.hpp>

#include "pkg/catalogue/index.h"
#include "pkg/docparser/docparser.h"
#include "sandbox/gateway/messages.h"
#include "sandbox/gateway/reply.h"

namespace qelvo::sandbox {
namespace {

constexpr std::string_view kGlobalInfix = "-global.";

// Only names in the given list count; nested members are not looked at.
std::vector<std::string> RequiredNames(const std::vector<docparser::ParamDef>& params) {
  std::vector<std::string> names;
  for (const auto& p : params) {
    if (p.Required) names.push_back(p.Name);
  }
  return names;
}

// The parse does not throw: invalid JSON, such as prose, gives a discarded value, which is not an
// object, so the result is "".
std::string ObjectExample(const std::string& example) {
  auto parsed = nlohmann::json::parse(example, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? example : std::string();
}

Route MakeRoute(const catalogue::FS& files, const std::string& product, const std::string& action,
                const catalogue::actionMeta& meta, const Router::Warn& warn) {
  // The route starts without checks or example, so a failed document still leaves a usable route.
  Route route{product, action, meta.Method, meta.URI, {}, {}, {}, {}};
  auto doc = docparser::ParseDocFromFS(files, "api", product, meta.Method, meta.URI);
  if (!doc) {
    warn(msg::DocumentWarning(product, action, doc.error().message()));
    return route;
  }
  route.required_query = RequiredNames(doc->QueryParams);
  route.required_body = RequiredNames(doc->BodyParams);
  route.example = ObjectExample(doc->ResExample);
  return route;
}

}  // namespace

Result<Router> Router::Build(const catalogue::FS& files, const Warn& warn) {
  auto text = files.ReadFile("api/action.json");
  // Wrap keeps the read error as the cause and puts the prefixed message in front.
  if (!text) return Error::Wrap(msg::CannotReadIndex(text.error().message()), text.error());
  auto index = catalogue::DecodeActionIndex(*text);
  if (!index) return Error::Wrap(msg::CannotDecodeIndex(index.error().message()), index.error());

  Router router;
  for (const auto& [product, p] : *index) {
    for (const auto& [action, a] : p.Actions) {
      // operator[] creates the service and path levels on first use. For a method and path already
      // filed, the action met first in the index keeps them, and the later one is neither built
      // nor reported.
      ByMethod& methods = router.routes_[catalogue::EffectiveEndpoint(p, a)][a.URI];
      if (methods.count(a.Method) == 0) {
        methods.emplace(a.Method, MakeRoute(files, product, action, a, warn));
      }
    }
  }
  return router;
}

Result<const Route*> Router::Find(std::string_view service, std::string_view method,
                                  std::string_view path) const {
  // The transparent comparator lets the lookup use the string_view without building a string.
  auto svc = routes_.find(service);
  if (svc == routes_.end()) return Reject(404, "UnknownService", msg::UnknownService(service));
  auto at_path = svc->second.find(path);
  if (at_path == svc->second.end()) {
    return Reject(404, "UnknownAction", msg::UnknownAction(service, method, path));
  }
  auto route = at_path->second.find(method);
  if (route == at_path->second.end()) {
    std::string allowed;
    // Methods are joined in map order, for example "GET, POST"; the same text goes into the
    // message and the Allow header.
    for (const auto& [m, _] : at_path->second) allowed += (allowed.empty() ? "" : ", ") + m;
    auto rejection = std::make_shared<Rejection>(405, "MethodNotAllowed", Rejection::Data{});
    rejection->headers.emplace_back("Allow", allowed);
    return Error::WithDetail(msg::MethodNotAllowed(service, method, path, allowed), rejection);
  }
  // The pointer points into routes_, so it is valid only as long as this Router.
  return &route->second;
}

std::vector<std::string> Router::ServiceCodes() const {
  std::vector<std::string> codes;
  for (const auto& [code, _] : routes_) codes.push_back(code);
  return codes;
}

// A linear scan: the first route found in service, path and method order gets the answer, and the
// scan stops there.
bool Router::SetAnswer(std::string_view product, std::string_view action, std::string answer) {
  for (auto& [service, paths] : routes_) {
    for (auto& [path, methods] : paths) {
      for (auto& [method, route] : methods) {
        if (route.product != product || route.action != action) continue;
        route.fixed_answer = std::move(answer);
        return true;
      }
    }
  }
  return false;
}

std::vector<const Route*> Router::Routes() const {
  std::vector<const Route*> routes;
  for (const auto& [_, paths] : routes_) {
    for (const auto& [__, methods] : paths) {
      for (const auto& [___, route] : methods) routes.push_back(&route);
    }
  }
  return routes;
}

Result<std::string> ServiceOfHost(std::string_view host) {
  // Example: "crs-v2-global.api.example" gives 6, and so "crs-v2". A match at 0 would leave an
  // empty service code, so it is refused like a host without the infix.
  size_t infix = host.find(kGlobalInfix);
  if (infix == 0 || infix == std::string_view::npos) {
    return Reject(404, "UnknownService", msg::HostWithoutService(host));
  }
  return std::string(host.substr(0, infix));
}

}  // namespace qelvo::sandbox
