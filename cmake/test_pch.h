// The headers nearly every test unit parses: GoogleTest and the heavier
// parts of the standard library. Precompiled once per tree and reused by
// every test target, so each unit stops parsing them again (about a second
// of compiler time a unit, in both trees).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>
