// Every text of running an action a user can see: the call's errors,
// every page, waiting and retries.
#pragma once

namespace qelvo::action::msg {

// One call.
inline constexpr char kBuildRequestFailed[] = "构建请求失败: ";
// These end in a separator, and the cause's message follows them.
inline constexpr char kRequestFailed[] = "API 请求失败: ";
inline constexpr char kParseFailed[] = "解析响应失败: ";
inline constexpr char kPrintFailed[] = "输出结果失败: ";
inline constexpr char kNotAnObject[] = "the answer is not a JSON object";

// Every page.
inline constexpr char kPageFailed[] = "第 %s 页: ";
// Fill replaces each %s in order: the parameter's name, then its value encoded as JSON, e.g.
// pageSize 不是整数: "ten".
inline constexpr char kPageNumberNotInteger[] = "%s 不是整数: %s";
// The repeating page's number comes first, then the earlier page it repeats.
inline constexpr char kPageRepeated[] = "第 %s 页与第 %s 页相同：服务端没有按 pageNo 翻页，已停止";
inline constexpr char kPagesTooLarge[] =
    "第 %s 页: the pages together are larger than %s bytes, the limit that QELVO_MAX_ANSWER_BYTES sets";
// Last page number, items gathered, then totalCount as the answer gave it.
inline constexpr char kPagesShort[] = "第 %s 页后共获取 %s 条，少于 returnObj.totalCount 所说的 %s 条";
inline constexpr char kPageProgress[] = "第 %s 页，已获取 %s 条";

// Waiting.
inline constexpr char kWaitFailMet[] = "满足 --wait-fail 条件 %s（第 %s 次调用）";
inline constexpr char kWaitTimedOut[] = "等待超时: %s 内调用 %s 次，--wait-until 条件仍未满足";
inline constexpr char kWaitSettleTimedOut[] = "等待超时: %s 内调用 %s 次，资源仍处于过渡状态";
inline constexpr char kWaitStatus[] = "已等待 %s，第 %s 次调用，当前值: %s";
inline constexpr char kWaitNoId[] = "--wait: 响应中没有 returnObj.%s，参数中也没有 %s，无法确定要等待的资源";

// Retries.
inline constexpr char kBadRetries[] = "重试次数（QELVO_RETRIES 或配置项 retries）%s 无效，应为不超过 9 位的非负整数";

}  // namespace qelvo::action::msg
