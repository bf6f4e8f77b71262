#include "sandbox/gateway/answer_file.h"

#include "sandbox/common/files.h"
#include "sandbox/gateway/messages.h"

namespace qelvo::sandbox {

Result<AnswerFile> ParseAnswerFile(std::string_view text) {
  size_t slash = text.find('/');
  size_t equals = text.find('=', slash == std::string_view::npos ? 0 : slash);
  if (slash == 0 || slash == std::string_view::npos || equals == std::string_view::npos ||
      equals == slash + 1 || equals + 1 == text.size()) {
    return Error(msg::MalformedAnswerFile(text));
  }
  return AnswerFile{std::string(text.substr(0, slash)), std::string(text.substr(slash + 1, equals - slash - 1)),
                    std::string(text.substr(equals + 1))};
}

Status LoadAnswerFiles(const std::vector<AnswerFile>& files, Router& router) {
  for (const AnswerFile& file : files) {
    auto content = ReadWholeFile(file.path);
    if (!content) return content.error();
    if (!router.SetAnswer(file.product, file.action, std::move(*content))) {
      return Error(msg::AnswerFileForUnknownAction(file.product, file.action));
    }
  }
  return Status::Ok();
}

}  // namespace qelvo::sandbox
