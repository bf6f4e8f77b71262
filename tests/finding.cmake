# Finding actions and values with the real program: the completion scripts
# in real shells, and find on a terminal.
if(QELVO_BUILD_TESTS)
  add_executable(finding_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/completion_shells_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/find_terminal_test.cpp)
  target_include_directories(finding_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(finding_test PRIVATE GTest::gtest GTest::gtest_main util)
  qelvo_target_options(finding_test)
  target_compile_definitions(finding_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>" QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(finding_test qelvo-cli)
  foreach(suite CompletionShellsTest FindTerminalTest)
    add_test(NAME e2e.${suite} COMMAND finding_test --gtest_filter=${suite}.*)
    set_tests_properties(e2e.${suite} PROPERTIES LABELS e2e TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
  endforeach()
endif()
