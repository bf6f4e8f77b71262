/*
 * Counts open brackets in one pass, skipping string contents and escaped characters, and stops
 * with false as soon as the depth passes max.
 */
#include "sandbox/common/json_depth.h"

namespace qelvo::sandbox {

bool NestsAtMost(std::string_view text, size_t max) {
  size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace qelvo::sandbox
