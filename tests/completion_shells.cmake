# The completion scripts of the real program in real shells.
if(QELVO_BUILD_TESTS)
  add_executable(completion_shells_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/completion_shells_test.cpp)
  target_include_directories(completion_shells_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(completion_shells_test PRIVATE GTest::gtest GTest::gtest_main)
  qelvo_target_options(completion_shells_test)
  target_compile_definitions(completion_shells_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>" QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(completion_shells_test qelvo-cli)
  add_test(NAME e2e.CompletionShellsTest COMMAND completion_shells_test)
  set_tests_properties(e2e.CompletionShellsTest PROPERTIES LABELS e2e TIMEOUT 300)
endif()
