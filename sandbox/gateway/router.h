// The catalogue as the gateway routes it: service code (from the Host
// header), method and path lead to one action, with the names of its
// required parameters and its response example.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/catalogue/fs.h"

namespace qelvo::sandbox {

struct Route {
  std::string product;
  std::string action;
  std::string method;
  std::string path;
  std::vector<std::string> required_query;  // top-level query parameters
  std::vector<std::string> required_body;   // top-level body members
  std::string example;  // the response example when it is a JSON object, else ""
  // Given by --answer-file: served as it is, before the emulator or example.
  std::optional<std::string> fixed_answer;
};

class Router {
 public:
  using Warn = std::function<void(const std::string&)>;

  // Reads "api/action.json" and each action's API document from files. An
  // action whose document cannot be parsed still routes, without parameter
  // checks, and warn gets one line about it.
  static Result<Router> Build(const catalogue::FS& files, const Warn& warn);

  // The action at method and path of service; a 404 Rejection for an unknown
  // service or path, 405 when the path exists with another method.
  Result<const Route*> Find(std::string_view service, std::string_view method,
                            std::string_view path) const;

  // Every service code of the catalogue, sorted.
  std::vector<std::string> ServiceCodes() const;

  // Makes answer the fixed answer of product's action; false when there is
  // no such action.
  bool SetAnswer(std::string_view product, std::string_view action, std::string answer);

  // Every route, by service, path and method.
  std::vector<const Route*> Routes() const;

 private:
  // service -> path -> method -> route. With two products on one service,
  // the first product (by code) keeps a method and path they share.
  using ByMethod = std::map<std::string, Route, std::less<>>;
  using ByPath = std::map<std::string, ByMethod, std::less<>>;
  std::map<std::string, ByPath, std::less<>> routes_;
};

// The service code of a Host header ("ecs-global.localhost:8443" gives
// "ecs"); a 404 Rejection when the host has no "<service>-global." prefix.
Result<std::string> ServiceOfHost(std::string_view host);

}  // namespace qelvo::sandbox
