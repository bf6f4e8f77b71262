// The user-facing texts of the configure command, the pre-run and the
// recorder start-up, in one place.
#pragma once

namespace qelvo::cmd::msg {

inline constexpr char kConfigureUse[] = "configure";
inline constexpr char kConfigureShort[] = "配置QelvoCLI认证信息";
inline constexpr char kConfigureLong[] =
    "配置QelvoCLI的认证信息和默认参数。\n"
    "\n"
    "配置信息将保存在 ~/.qelvo-cli.yaml 文件中。您也可以通过环境变量设置认证信息。";

inline constexpr char kLabelAccessKey[] = "Access Key";
inline constexpr char kLabelSecretKey[] = "Secret Key";
inline constexpr char kLabelOutput[] = "输出格式 (json/table)";
inline constexpr char kLabelLog[] = "开启日志";
inline constexpr char kLabelLogFile[] = "日志文件路径";
inline constexpr char kLabelLogFormat[] = "日志格式 (text/json)";
inline constexpr char kBoolSuffix[] = " (true/false)";

inline constexpr char kInfoPrefix[] = "[INFO] ";
inline constexpr char kOKPrefix[] = "[OK] ";
inline constexpr char kErrorPrefix[] = "[ERROR] ";
inline constexpr char kWarnPrefix[] = "[WARN] ";

inline constexpr char kConfigureStart[] = "开始配置QelvoCLI...";
inline constexpr char kInvalidChoice[] = "输入无效，可选值: ";  // + the values joined by "/"
inline constexpr char kSaved[] = "配置已保存到 ";            // + the path
inline constexpr char kConfigPathFailed[] = "获取配置路径失败: ";
inline constexpr char kWriteFailed[] = "写入配置文件失败: ";
// Before the first question when --config named the file to read.
inline constexpr char kWritesTo[] = "配置将写入 %s（--config 指定的 %s 只用于读取当前值）";
// After writing, when the home directory holds a settings file that later
// runs read instead of the one written.
inline constexpr char kShadowed[] = "%s 会先于 %s 被读取，刚保存的配置不会生效；请删除或合并该文件";
// The input ended while a question still had no acceptable answer.
inline constexpr char kInputEndedPrefix[] = "输入已结束，";
inline constexpr char kInputEndedSuffix[] = " 没有得到有效的回答";

// The sub-commands that read and write single settings.
inline constexpr char kListUse[] = "list";
inline constexpr char kListShort[] = "列出每个配置项的值和来源";
inline constexpr char kGetUse[] = "get KEY";
inline constexpr char kGetShort[] = "显示一个配置项的值";
inline constexpr char kSetUse[] = "set KEY VALUE";
inline constexpr char kSetShort[] = "把一个配置项写入配置文件";
inline constexpr char kSetLong[] =
    "把一个配置项写入配置文件。\n"
    "\n"
    "KEY 可以是 access_key、secret_key、output (json/table)、log (true/false)、log_file、\n"
    "log_format (text/json)、region、retries (非负整数)。写入正在读取的配置文件（或 --config\n"
    "指定的文件，不存在时新建）；--profile 指定写入哪个 profile，其余内容保持原样。";
inline constexpr char kListProfilesUse[] = "list-profiles";
inline constexpr char kListProfilesShort[] = "列出配置文件中的 profile";
inline constexpr char kFlagShowSecret[] = "显示 secret_key 的明文";
inline constexpr char kUnknownKey[] = "未知的配置项 %s，可用: %s";
inline constexpr char kInvalidValue[] = "%s 的取值 %s 无效，可选值: %s";
inline constexpr char kInvalidRetries[] = "retries 的取值 %s 无效，应为不超过 9 位的非负整数";
inline constexpr char kKeyUnset[] = "%s 未设置";
inline constexpr char kKeySaved[] = "已将 %s 写入 %s";
inline constexpr char kOutputFailed[] = "写入标准输出失败";

inline constexpr char kSettingsInitFailed[] = "配置初始化失败: ";
inline constexpr char kTelemetryInitFailed[] = "初始化日志失败: ";

// Written instead of the answers when the settings cannot be written.
inline constexpr char kConfigTemplate[] =
    "# Qelvo CLI 配置文件\n"
    "# 放置于用户主目录下: ~/.qelvo-cli.yaml\n"
    "\n"
    "# Qelvo认证信息\n"
    "# 也可通过环境变量设置: QELVO_AK, QELVO_SK\n"
    "# 优先级: 命令行参数 > 配置文件 > 环境变量\n"
    "access_key: \"\"        # Qelvo AccessKey (环境变量: QELVO_AK)\n"
    "secret_key: \"\"        # Qelvo SecretKey (环境变量: QELVO_SK)\n"
    "\n"
    "# 输出格式 (json/table)\n"
    "output: \"json\"       # 默认输出格式\n"
    "\n"
    "# 日志\n"
    "log: false            # 是否开启日志；开启后记录命令埋点、请求参数和响应体 (环境变量: QELVO_LOG)\n"
    "log_file: \"\"          # 日志文件路径；为空时输出到 stderr (环境变量: QELVO_LOG_FILE)\n"
    "log_format: \"text\"    # 日志格式: text/json (环境变量: QELVO_LOG_FORMAT)\n";

}  // namespace qelvo::cmd::msg
