// What running an action needs to know of it, apart from the command line:
// where it goes, how, and which of its parameters travel in the query string.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace qelvo::action {

struct ActionSpec {
  std::string product;   // product code: the endpoint's name in the client's registry
  std::string name;      // action name, for the log
  std::string method;
  std::string path;
  std::string endpoint;  // service code of the endpoint URL
  // The document's top-level query parameters; without a document (it
  // failed to parse) none, and every parameter goes into the body.
  std::set<std::string, std::less<>> queryNames;

  // Anything but GET and HEAD changes something, so it is sent once only.
  bool ChangesState() const { return method != "GET" && method != "HEAD"; }
};

}  // namespace qelvo::action
