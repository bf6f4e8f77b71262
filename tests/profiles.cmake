# Accounts and regions end to end: profiles, the default region, the
# configure sub-commands and where each setting came from, with the real
# qelvo-cli against a real qelvo-sandbox.
if(QELVO_BUILD_TESTS)
  add_executable(profiles_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profiles_test.cpp)
  target_include_directories(profiles_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(profiles_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
  qelvo_target_options(profiles_test)
  target_compile_definitions(profiles_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>"
    QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(profiles_test qelvo-cli qelvo-sandbox)

  add_test(NAME e2e.Profiles COMMAND profiles_test)
  set_tests_properties(e2e.Profiles PROPERTIES LABELS e2e TIMEOUT 300
    FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
endif()
