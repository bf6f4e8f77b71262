# End-to-end tests of the output for scripts and people: the formats, the
# warning for an unknown one, the paging hint on a pseudo-terminal, --version.
if(QELVO_BUILD_TESTS)
  add_executable(output_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp)
  target_include_directories(output_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(output_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main util)
  qelvo_target_options(output_test)
  target_compile_definitions(output_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>"
    QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(output_test qelvo-cli qelvo-sandbox)
  add_test(NAME e2e.Output COMMAND output_test)
  set_tests_properties(e2e.Output PROPERTIES LABELS e2e TIMEOUT 300)
endif()
