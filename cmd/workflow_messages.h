// Every text of the workflow flags (every page, waiting, input from files,
// the dry run), in one place.
#pragma once

namespace qelvo::cmd::msg {

// Flag usages.
inline constexpr char kFlagAllPages[] = "分页接口：依次获取所有页并合并 returnObj.results（--cli-query 与 -o table 作用于合并结果）";
inline constexpr char kFlagMaxItems[] = "与 --all-pages 一起使用：获取到 `N` 条后停止，只保留前 N 条";
inline constexpr char kFlagWait[] = "只发送一次，再轮询 %s，直到资源不再处于过渡状态（pending、creating、deleting 等）；删除操作直到资源不存在。可与 --wait-until/--wait-fail 一起使用，它们作用于 %s 的响应";
inline constexpr char kFlagWaitUntil[] = "重复调用，直到 JMESPath 表达式 `expr` 作用于响应的结果为真，再输出该响应";
inline constexpr char kFlagWaitFail[] = "与 --wait-until 一起使用：JMESPath 表达式 `expr` 为真时立即停止（退出码 3）";
inline constexpr char kFlagWaitTimeout[] = "等待的最长时长 `duration`，如 90s、10m；超时退出码 4";
inline constexpr char kFlagWaitInterval[] = "两次调用之间的首次间隔 `duration`，之后每次乘以 1.5，最长 60s，每次另加 0–10% 随机延长";
inline constexpr char kFlagDryRun[] = "只构建并签名请求，打印为可重新执行的 curl 命令行，不发送；Gwx-Authorization 显示为 <redacted>，除非取值为 `unsafe-show-signature`";

// Flag values.
inline constexpr char kBadDryRun[] = "--dry-run 的取值只能省略或为 unsafe-show-signature，而不是 %s";
inline constexpr char kNeedsFlag[] = "%s 只能与 %s 一起使用";
inline constexpr char kMaxItemsNotPositive[] = "--max-items 必须是正整数，而不是 %s";
inline constexpr char kBadDuration[] = "%s 的取值无效: %s";
inline constexpr char kDurationNotPositive[] = "%s 必须大于 0，而不是 %s";

inline constexpr char kBlankExpression[] = "%s 的表达式为空";
inline constexpr char kRepeatsChange[] = "%s 会修改资源，%s 会重复发送它；请改用 --wait（只发送一次，再轮询 %s）";
inline constexpr char kRepeatsChangeNoDescribe[] = "%s 会修改资源，%s 会重复发送它；它也不能使用 --wait（没有对应的 Describe…Attribute 操作），请对查询操作使用 %s";
inline constexpr char kWaitNotAvailable[] = "%s 不能使用 --wait：只有修改资源、且同一产品中有对应 Describe<X>Attribute 操作的操作可以等待";

// Every page.
inline constexpr char kNotPaged[] = "%s %s 不是分页接口（没有 pageNo 和 pageSize 参数），不能使用 --all-pages";

// Input from files.
inline constexpr char kStandardInput[] = "标准输入";
inline constexpr char kReadFileFailed[] = "读取 %s 失败: %s";
inline constexpr char kParamTextTooLarge[] = "内容超过 %s MiB";
inline constexpr char kNotUTF8[] = "%s: 不是 UTF-8 文本（第 %s 字节）";
inline constexpr char kInFile[] = "%s: ";

}  // namespace qelvo::cmd::msg
