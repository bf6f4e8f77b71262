# The transport's fault matrix: the real qelvo-cli against a misbehaving
# server of the test's own on loopback, its certificate made by the sandbox's
# certificate code. The slow suite waits for the client's own time limits,
# so it is a CTest test of its own that runs beside the others.
if(QELVO_BUILD_TESTS)
  find_package(OpenSSL REQUIRED)

  add_executable(faults_transport_test
    ${CMAKE_CURRENT_LIST_DIR}/e2e_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fault_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/faults_transport_test.cpp)
  target_include_directories(faults_transport_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(faults_transport_test PRIVATE qelvo_sandbox OpenSSL::SSL OpenSSL::Crypto
    GTest::gtest GTest::gtest_main)
  qelvo_target_options(faults_transport_test)
  target_compile_definitions(faults_transport_test PRIVATE QELVO_CLI_PROGRAM="$<TARGET_FILE:qelvo-cli>")
  add_dependencies(faults_transport_test qelvo-cli)

  foreach(suite TransportFaultTest SlowTransportFaultTest QueryBeforeSendingTest MemoryFaultTest)
    add_test(NAME e2e.faults.${suite} COMMAND faults_transport_test --gtest_filter=${suite}.*)
    set_tests_properties(e2e.faults.${suite} PROPERTIES LABELS e2e TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
  endforeach()
endif()
