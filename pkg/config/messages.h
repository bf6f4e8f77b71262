// Every user-facing text of the settings, in one place. Texts that carry a
// cause end in it ("...: " + cause).
#pragma once

#include <string>
#include <string_view>

namespace qelvo::config::msg {

inline constexpr char kNoHomeDir[] = "无法获取用户主目录: ";
inline constexpr char kReadDefaultFileFailed[] = "读取配置文件失败: ";
inline constexpr char kHomeNotDefined[] = "$HOME is not defined";

inline constexpr char kAccessKeyMissing[] =
    "access_key 未配置，请通过命令行参数(--access-key)、配置文件或环境变量 QELVO_AK 设置";
inline constexpr char kSecretKeyMissing[] =
    "secret_key 未配置，请通过命令行参数(--secret-key)、配置文件或环境变量 QELVO_SK 设置";

inline std::string ReadExplicitFileFailed(std::string_view path, std::string_view cause) {
  return "读取指定配置文件 " + std::string(path) + " 失败: " + std::string(cause);
}

inline std::string UnknownProfile(std::string_view name, std::string_view known) {
  return "profile \"" + std::string(name) + "\" 不存在，可用的 profile: " + std::string(known);
}

inline constexpr char kProfilesNotMapping[] = "配置文件中的 profiles 不是映射";
inline std::string ProfileNotMapping(std::string_view name) {
  return "配置文件中的 profile \"" + std::string(name) + "\" 不是映射";
}
inline std::string UnwritableFormat(std::string_view format) {
  return "只能写入 YAML 或 JSON 格式的配置文件，不能写入 \"" + std::string(format) + "\" 格式";
}

// The store's own texts.
inline constexpr char kUnsupportedConfigType[] = "Unsupported Config Type ";
inline constexpr char kParseFailed[] = "While parsing config: ";

inline std::string ConfigFileNotFound(std::string_view name, std::string_view dirs) {
  return "Config File \"" + std::string(name) + "\" Not Found in \"" + std::string(dirs) + "\"";
}

}  // namespace qelvo::config::msg
