// Every text of the find command, in one place.
#pragma once

namespace qelvo::cmd::msg {

// The first word of the usage is the command's name.
inline constexpr char kFindUse[] = "find TERM...";
inline constexpr char kFindShort[] = "按关键词离线查找接口";
inline constexpr char kFindLong[] = R"(在内置的接口目录中离线查找接口：产品代码与名称、接口名称、接口摘要与说明、参数名称与说明。
中文按子串匹配；英文词按整词匹配，并包括内置的同义词（如 vm、server 对应 Instance 与 云主机，
list 对应 Describe…s）。每个词都须匹配；匹配在接口名称中的排在摘要之前，摘要在说明之前，说明在参数之前。

示例:
  qelvo-cli find list networks
  qelvo-cli find 云主机 创建
  qelvo-cli find attach disk --product qblock -o json)";
inline constexpr char kFindFlagProduct[] = "只在产品 `P` 中查找";
// Zero asks for every hit, not none.
inline constexpr char kFindFlagLimit[] = "最多显示 `N` 条结果 (0 表示全部)";
inline constexpr char kFindNeedsTerm[] = "find 至少需要一个查找词";
// Each %s is filled in by Fill, here with the limit as given.
inline constexpr char kFindBadLimit[] = "--limit 不能为负数: %s";
inline constexpr char kFindNoHit[] = "没有找到与 %s 匹配的接口";
// Ends in a newline because it is written to stderr as it is.
inline constexpr char kFindMore[] = "还有 %s 条结果未显示 (使用 --limit 0 显示全部)\n";

}  // namespace qelvo::cmd::msg
