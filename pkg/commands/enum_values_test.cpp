/*
 * Checks enumValues on descriptions written as the catalogue writes them and in the other list
 * styles it accepts, comparing a compact rendering of each result.
 */
#include "pkg/commands/enum_values.h"

#include <gtest/gtest.h>

namespace qelvo::commands {
namespace {

// value=gloss pairs joined by blanks, for a compact table.
std::string Shown(const std::vector<EnumValue>& values) {
  // Renders each value, followed by =gloss when it has one, separated by single blanks; an empty
  // result renders as the empty string, which the no-list cases expect.
  std::string out;
  for (const auto& v : values) {
    if (!out.empty()) out += ' ';
    out += v.value;
    if (!v.gloss.empty()) out += "=" + v.gloss;
  }
  return out;
}

TEST(EnumValuesTest, ListsAsTheCatalogueWritesThem) {
  struct Case {
    std::string_view description;
    std::string_view values;
  };
  // Text after the list's end, such as a remark after a comma, is dropped. Each of these gives no
  // values: a range like 1-65535, text that does not start with a value character, an empty list
  // after the marker, and a description with no marker.
  for (const Case& c : std::initializer_list<Case>{
           // Real descriptions of the catalogue.
           {"状态，取值范围：running（运行中）、stopped（已停止）、error（异常）",
            "running=运行中 stopped=已停止 error=异常"},
           {"数据盘类型，取值范围：SATA（普通IO）、SAS（高IO）、SSD（超高IO）",
            "SATA=普通IO SAS=高IO SSD=超高IO"},
           {"订购周期类型，取值范围：MONTH（按月）、YEAR（按年），按需计费时不填", "MONTH=按月 YEAR=按年"},
           {"云硬盘类型，取值范围：SSD、SAS、SATA", "SSD SAS SATA"},
           {"排序方式，取值范围：asc（升序）、desc（降序），默认为desc", "asc=升序 desc=降序"},
           {"统计周期（秒），取值范围：60、300、1200、3600", "60 300 1200 3600"},
           {"语言，取值范围：zh-cn、en-us", "zh-cn en-us"},
           {"挂载方式，取值范围：VBD、ISCSI，默认为VBD", "VBD ISCSI"},
           {"权限，取值范围：no_root_squash、root_squash", "no_root_squash root_squash"},
           {"存储类型，取值范围：STANDARD_IA、GLACIER", "STANDARD_IA GLACIER"},
           // The other ways of writing a list, ASCII brackets and commas.
           {"协议，取值：TCP、UDP", "TCP UDP"},
           {"协议，取值:TCP(传输控制)、UDP(用户数据报)", "TCP=传输控制 UDP=用户数据报"},
           {"方向，可选值：ingress (入方向), egress (出方向)。", "ingress=入方向 egress=出方向"},
           {"动作，可选值为accept、drop", "accept drop"},
           {"模式，可选值有 auto / manual；默认 auto", "auto manual"},
           // No list.
           {"端口，取值范围为1-65535", ""},
           {"云主机规格名称，取值范围见`DescribeFlavors`接口返回的flavorName", ""},
           {"端口，取值：1-65535", ""},
           {"名称，取值：长度为2到32个字符", ""},
           {"取值范围：", ""},
           {"资源池ID，可调用查询资源池列表接口获取", ""},
           {"", ""},
       }) {
    // The rendered string is compared, so order, values and glosses must all match.
    EXPECT_EQ(Shown(enumValues(c.description)), c.values) << c.description;
  }
}

}  // namespace
}  // namespace qelvo::commands
