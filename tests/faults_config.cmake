# The fault matrix of the settings, the event log and the terminal: the real
# qelvo-cli against an HTTPS server of the test's own (cpp-httplib, with a
# certificate from the sandbox's CA code).
if(QELVO_BUILD_TESTS)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FAULTS_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

  add_executable(faults_config_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/faults_config_test.cpp)
  target_include_directories(faults_config_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(faults_config_test PRIVATE qelvo_sandbox PkgConfig::FAULTS_HTTPLIB
    GTest::gtest GTest::gtest_main)
  qelvo_target_options(faults_config_test)
  # Rows name only the fields that matter to them.
  target_compile_options(faults_config_test PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(faults_config_test PRIVATE
    QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>"
    QELVO_SANDBOX_PROGRAM="$<TARGET_FILE:qelvo-sandbox>")
  add_dependencies(faults_config_test qelvo-cli)

  add_test(NAME e2e.FaultMatrix COMMAND faults_config_test)
  set_tests_properties(e2e.FaultMatrix PROPERTIES LABELS e2e TIMEOUT 300
    FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
endif()
