# Live completion of id flags: the real client asking the real sandbox.
if(QELVO_BUILD_TESTS)
  add_executable(live_completion_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/live_completion_test.cpp)
  target_include_directories(live_completion_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(live_completion_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
  qelvo_target_options(live_completion_test)
  target_compile_definitions(live_completion_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>"
    QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(live_completion_test qelvo-cli qelvo-sandbox)
  add_test(NAME e2e.LiveCompletionTest COMMAND live_completion_test)
  set_tests_properties(e2e.LiveCompletionTest PROPERTIES LABELS e2e TIMEOUT 300)
endif()
