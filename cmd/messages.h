// Every user-facing text of the command shell, in one place.
#pragma once

namespace qelvo::cmd::msg {

// Root command.
inline constexpr char kRootUse[] = "qelvo-cli";
inline constexpr char kRootShort[] = "Qelvo命令行工具 (QELVO CLI)";
// A raw string literal: its line breaks and the indentation of the example lines reach the help
// text exactly as written between the delimiters.
inline constexpr char kRootLong[] = R"(Qelvo命令行工具 (QELVO CLI) - 基于QelvoOpenAPI的命令行客户端

使用QelvoCLI，您可以通过命令行方式管理Qelvo资源，包括云服务器、云硬盘、
云网络等。支持多区域、多输出格式，并可通过配置文件或环境变量进行认证。

快速开始:
  qelvo-cli configure          # 初始化配置
  qelvo-cli version            # 查看版本信息

配置方式:
  1. 配置文件: ~/.qelvo-cli.yaml
  2. 环境变量: QELVO_AK, QELVO_SK
  3. 命令行参数: --access-key, --secret-key)";
inline constexpr char kFlagConfig[] = "指定配置文件路径 (默认 ~/.qelvo-cli.yaml)";
inline constexpr char kFlagOutput[] = "输出格式 (json|table，默认 json)";
inline constexpr char kFlagCliQuery[] = "JMESPath 查询表达式，用于筛选 API 返回结果";
inline constexpr char kFlagAccessKey[] = "Qelvo AccessKey (环境变量: QELVO_AK)";
inline constexpr char kFlagSecretKey[] = "Qelvo SecretKey (环境变量: QELVO_SK)";
inline constexpr char kFlagLog[] = "开启日志；开启后记录命令埋点、请求参数和响应体 (环境变量: QELVO_LOG)";
inline constexpr char kFlagLogFile[] = "日志文件路径，默认输出到 stderr (环境变量: QELVO_LOG_FILE)";
inline constexpr char kFlagLogFormat[] = "日志格式 (text|json，环境变量: QELVO_LOG_FORMAT)";
inline constexpr char kFlagBody[] = "请求体 JSON（手动覆盖，优先级最高）";
inline constexpr char kFlagProfile[] = "使用配置文件中的哪个 profile (默认 default，环境变量: QELVO_PROFILE)";
inline constexpr char kFlagRegion[] = "默认资源池 ID，填入未给出的 regionID 参数 (环境变量: QELVO_REGION)";
// After an answer 401 or 403: where the access key came from.
inline constexpr char kAccessKeyOrigin[] = "[INFO] access_key 来自 %s\n";
// UnknownCommand fills the two %s with the quoted word and the quoted command path, e.g. "unknown
// command \"nosuch\" for \"qelvo-cli\"".
inline constexpr char kUnknownCommand[] = "unknown command %s for %s";
// RewriteUnknownFlag appends this, then each suggestion preceded by a tab, e.g. "\tdemo".
inline constexpr char kDidYouMean[] = "\nDid you mean this?\n";
// Printed when ActionRegistry fails with any code other than kUnknownParamType; the run then
// continues with the commands that were registered.
inline constexpr char kRegistryWarning[] = "[WARN] 命令注册警告: %s\n";
// Every error that ends a run is printed once through this line, escaped first when the error
// stream is a terminal.
inline constexpr char kErrorLine[] = "错误: %s\n";

// Built-in commands.
inline constexpr char kVersionShort[] = "显示 qelvo-cli 版本信息";
inline constexpr char kVersionLong[] = "显示 qelvo-cli 的版本号。";
inline constexpr char kFlagVersion[] = "显示版本号（同 version 命令）";
inline constexpr char kVersionLine[] = "qelvo-cli %s\n";
inline constexpr char kCompletionUse[] = "completion [bash|zsh|fish|powershell]";
inline constexpr char kCompletionShort[] = "生成 shell 自动补全脚本";
// The shell tests check that the generated scripts call back into the program through "__complete"
// and contain no action names.
inline constexpr char kCompletionLong[] = R"(为指定的 shell 生成自动补全脚本，启用后可在命令行中通过 Tab 键自动补全子命令和参数。

使用方法:

  Bash:
    qelvo-cli completion bash > /etc/bash_completion.d/qelvo-cli
    # 或添加到当前会话:
    source <(qelvo-cli completion bash)

  Zsh:
    # 如果 zsh 补全系统未初始化，先在 ~/.zshrc 中添加:
    autoload -Uz compinit && compinit
    # 然后添加补全脚本:
    qelvo-cli completion zsh > "${fpath[1]}/_qelvo-cli"
    # 或添加到当前会话:
    source <(qelvo-cli completion zsh)

  Fish:
    qelvo-cli completion fish > ~/.config/fish/completions/qelvo-cli.fish

  PowerShell:
    qelvo-cli completion powershell | Out-String | Invoke-Expression
    # 或添加到 $PROFILE 实现持久化:
    qelvo-cli completion powershell >> $PROFILE

注意: 动态注册的 API 命令（如 qnet create）在补全脚本生成时必须已加载，
因此建议在 shell 初始化时重新生成补全脚本。)";

// Catalogue commands.
inline constexpr char kProductLong[] = "管理Qelvo %s 产品";
// Filled with the product code and the action name, e.g. "执行 demo Broken 操作".
inline constexpr char kActionShort[] = "执行 %s %s 操作";
// Filled with the API path, the product code and the action name, e.g. "调用 API /v2/items 执行 other
// 的 DescribeItems 操作".
inline constexpr char kActionLong[] = "调用 API %s 执行 %s 的 %s 操作";
// The shell tests show it printed once per start, ahead of any output, even for "version".
inline constexpr char kDocWarning[] = "[WARN] 解析参数文档失败(%s %s)，仅支持 --body 传参: %s\n";

// Parameter flags.
inline constexpr char kRequiredPrefix[] = "(必填) ";
// Chosen when the type contains "Object", including "Array of Objects"; kComplexUsage serves the
// other complex types, such as "Array of Strings" or "Map of String".
inline constexpr char kComplexObjectUsage[] = "[%s] %s（输入Json字符串，内部结构参考Complex Parameter）";
inline constexpr char kComplexUsage[] = "[%s] %s（输入Json字符串）";
inline constexpr char kExampleSuffix[] = " (示例: %s)";
// The cause's message follows the colon directly, with nothing in between.
inline constexpr char kParamJSONError[] = "参数 %s 的 JSON 格式错误：";
inline constexpr char kParamReadError[] = "参数 %s 获取失败：";
// Differs from kParamReadError only in its ASCII colon and space; ReadError uses it for float
// parameters only.
inline constexpr char kParamReadErrorFloat[] = "参数 %s 获取失败: ";
inline constexpr char kBodyJSONError[] = "body 参数 JSON 解析失败: ";
// Appended by AddBody when --body decodes to something that is neither an object nor null, such as
// [1] or "text".
inline constexpr char kBodyNotObject[] = "json: cannot unmarshal a value that is not an object into the parameter map";
// The %s is the list of missing names in catalogue order, joined by ", ", e.g. "regionID, tags".
inline constexpr char kRequiredMissing[] = "必填参数未提供: %s（可通过 flag 或 --body 传参）";
// Filled with the quoted type and the parameter name, e.g. "unknown param type \"Weird\": zone".
inline constexpr char kUnknownParamType[] = "unknown param type %s: %s";

}  // namespace qelvo::cmd::msg
