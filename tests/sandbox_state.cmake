# End-to-end tests of qelvo-sandbox itself: its stateful emulator through the
# real client, and how it starts.
if(QELVO_BUILD_TESTS)
  add_executable(sandbox_state_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sandbox_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sandbox_service_test.cpp)
  target_include_directories(sandbox_state_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(sandbox_state_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
  qelvo_target_options(sandbox_state_test)
  target_compile_definitions(sandbox_state_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>"
    QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(sandbox_state_test qelvo-cli qelvo-sandbox)
  foreach(suite SandboxStateTest SandboxServiceTest)
    add_test(NAME e2e.${suite} COMMAND sandbox_state_test --gtest_filter=${suite}.*)
    set_tests_properties(e2e.${suite} PROPERTIES LABELS e2e TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
  endforeach()
endif()
