// Answers taken from files instead of the catalogue's response examples
// (--answer-file PRODUCT/ACTION=FILE), so an action can be made to return a
// document of any size or shape: benchmarks serve multi-megabyte lists this
// way, and a script can rehearse against the answer its real account gives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "sandbox/gateway/router.h"

namespace qelvo::sandbox {

struct AnswerFile {
  std::string product;
  std::string action;
  std::string path;
};

// "PRODUCT/ACTION=FILE", split at the first '/' and the first '=' after it.
Result<AnswerFile> ParseAnswerFile(std::string_view text);

// Reads each file whole and makes it the answer of its action, served
// byte for byte (it is not checked to be JSON). Fails on an unreadable file
// or an action the catalogue does not have.
Status LoadAnswerFiles(const std::vector<AnswerFile>& files, Router& router);

}  // namespace qelvo::sandbox
