# End-to-end tests of the sandbox's stateful emulator, through the real
# client.
if(QELVO_BUILD_TESTS)
  add_executable(sandbox_state_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sandbox_state_test.cpp)
  target_include_directories(sandbox_state_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(sandbox_state_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
  qelvo_target_options(sandbox_state_test)
  target_compile_definitions(sandbox_state_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>"
    QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(sandbox_state_test qelvo-cli qelvo-sandbox)
  add_test(NAME e2e.SandboxState COMMAND sandbox_state_test)
  set_tests_properties(e2e.SandboxState PROPERTIES LABELS e2e TIMEOUT 300)
endif()
