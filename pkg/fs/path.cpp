/*
 * Cleans paths lexically without touching the file system, takes the directory part of a path, and
 * creates directories recursively. MkdirAll climbs through DirOf to the first ancestor that
 * exists, then creates each level on the way back down.
 */
#include "pkg/fs/path.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "pkg/fs/os_error.h"

namespace qelvo::fs {

std::string CleanPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Using <= makes the last element after the final slash, or an empty path, get visited too:
  // "a/b" yields "a" then "b".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    // A ".." cancels a real element. Past the root it is dropped ("/../a" becomes "/a"); in a
    // relative path it is kept ("a/b/../../.." becomes "..").
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Status MkdirAll(const std::string& dir, mode_t mode) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? Status::Ok() : Status(OSError("mkdir", dir, ENOTDIR));
  }
  std::string parent = DirOf(dir);
  // DirOf gives "/" for "/", so the recursion stops there instead of looping.
  if (parent != dir) {
    Status s = MkdirAll(parent, mode);
    if (!s.ok()) return s;
  }
  if (mkdir(dir.c_str(), mode) != 0) {
    int err = errno;
    // A mkdir that fails because the directory appeared meanwhile, say made by another caller,
    // still counts as success.
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
    return OSError("mkdir", dir, err);
  }
  return Status::Ok();
}

}  // namespace qelvo::fs
