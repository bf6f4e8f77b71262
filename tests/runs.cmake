# Runs of many calls end to end (every page, retries, waits) against a
# scripted server that counts its connections.
if(QELVO_BUILD_TESTS)
  find_package(OpenSSL REQUIRED)
  add_executable(runs_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fault_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runs_test.cpp)
  target_include_directories(runs_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(runs_test PRIVATE qelvo_sandbox OpenSSL::SSL OpenSSL::Crypto nlohmann_json::nlohmann_json
    GTest::gtest GTest::gtest_main)
  qelvo_target_options(runs_test)
  target_compile_definitions(runs_test PRIVATE QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>")
  add_dependencies(runs_test qelvo-cli)
  add_test(NAME e2e.Runs COMMAND runs_test)
  set_tests_properties(e2e.Runs PROPERTIES LABELS e2e TIMEOUT 300)
endif()
