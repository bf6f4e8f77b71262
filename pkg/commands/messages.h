// Every user-facing text the command table carries: the help sections it
// holds ready, the registry errors it records and the build's clash report.
#pragma once

namespace qelvo::commands::msg {

inline constexpr char kReadIndexFailed[] = "读取 action.json 失败: ";
inline constexpr char kDecodeIndexFailed[] = "解析 action.json 失败: ";

// Help sections.
inline constexpr char kComplexHeading[] = "\nComplex Parameter:\n";
inline constexpr char kQueryMark[] = " (query)";
inline constexpr char kTopRequired[] = "(必填)";
inline constexpr char kExampleHeading[] = "\nResponse Example:\n";
inline constexpr char kMemberRequired[] = " (必填)";

// Build-time report of a catalogue parameter named like a workflow flag.
inline constexpr char kFlagClash[] = "%s %s: 参数 %s 与工作流 flag --%s 同名；该参数保留此名，此 flag 在该操作上不可用";

}  // namespace qelvo::commands::msg
