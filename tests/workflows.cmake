# End-to-end tests of the workflow flags (every page, waiting, @FILE, dry
# run): the real client against the stateful sandbox.
if(QELVO_BUILD_TESTS)
  add_executable(workflows_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workflows_test.cpp)
  target_include_directories(workflows_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(workflows_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main util)
  qelvo_target_options(workflows_test)
  target_compile_definitions(workflows_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>"
    QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(workflows_test qelvo-cli qelvo-sandbox)
  add_test(NAME e2e.Workflows COMMAND workflows_test)
  set_tests_properties(e2e.Workflows PROPERTIES LABELS e2e TIMEOUT 300)
endif()
