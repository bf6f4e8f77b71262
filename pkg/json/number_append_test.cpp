// The appending forms take a short cut for whole numbers; they must write
// what the text forms, which always search the shortest digits, return.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/json/json.h"

namespace qelvo::json {
namespace {

std::vector<double> WholeNumbersAndNeighbours() {
  std::vector<double> values = {0.0, -0.0, 1, -1, 7, 10, 99, 100, 999999, 1000000, 1000001, -999999, -1000000,
                                123456789, 999999999999999, 1e15, 1e15 + 1, -1e15, 9007199254740992.0,
                                9007199254740993.0, 1e20, 1e21, 1e22};
  for (double p = 1; p < 1e23; p *= 10) {
    for (double d : {p, p - 1, p + 1, -p, p * 3, p + 0.5, p - 0.25}) values.push_back(d);
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 2000; ++i) {
    int digits = static_cast<int>(random() % 17) + 1;
    auto whole = static_cast<double>(random() % static_cast<uint64_t>(std::pow(10.0, digits)));
    values.push_back(i % 2 == 0 ? whole : -whole);
    values.push_back(whole / 8);
  }
  return values;
}

TEST(NumberAppendTest, AppendingFormsMatchTheTextForms) {
  for (double d : WholeNumbersAndNeighbours()) {
    SCOPED_TRACE(FormatDoubleJSON(d));
    // Written after text already there, as the encoder and printer do.
    std::string json = "[", default_text = "[";
    AppendDoubleJSON(d, &json);
    AppendDoubleDefault(d, &default_text);
    EXPECT_EQ(json.substr(1), FormatDoubleJSON(d));
    EXPECT_EQ(default_text.substr(1), FormatDoubleDefault(d));
    EXPECT_EQ(json[0], '[');
    EXPECT_EQ(default_text[0], '[');
  }
}

}  // namespace
}  // namespace qelvo::json
