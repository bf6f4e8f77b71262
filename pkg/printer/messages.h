// Every text the printer writes or reports.
#pragma once

namespace qelvo::printer::messages {

inline constexpr char kEmptyResult[] = "(空结果)";
inline constexpr char kJSONFailed[] = "JSON输出失败: ";
inline constexpr char kValueHeading[] = "VALUE";
inline constexpr char kNil[] = "<nil>";
// The first %s takes the quoted format name; the second takes the known names joined by ", ".
inline constexpr char kUnknownFormat[] = "[WARN] 未知输出格式 %s，按 table 输出；可用: %s\n";
// Filled with the count shown, then the total.
inline constexpr char kPagingHint[] = "[INFO] 已显示 %s 项，共 %s 项；加 --all-pages 取全部\n";
// Used alone by the script formats and after kJSONFailed by the JSON output.
inline constexpr char kWriteFailed[] = "write to the output failed";

}  // namespace qelvo::printer::messages
