# The request core. libcurl and libcrypto are not linked: they are opened on
# the first request (curl_api.h, crypto_api.h), so commands that make no
# request do not pay for loading them. Their headers are still needed.
qelvo_library(qelvo_core
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/body_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/context.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crypto_api.cpp
    ${CMAKE_CURRENT_LIST_DIR}/curl_api.cpp
    ${CMAKE_CURRENT_LIST_DIR}/curl_command.cpp
    ${CMAKE_CURRENT_LIST_DIR}/curl_transport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dynamic_library.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http.cpp
    ${CMAKE_CURRENT_LIST_DIR}/redirect_guard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/request.cpp
    ${CMAKE_CURRENT_LIST_DIR}/response.cpp
    ${CMAKE_CURRENT_LIST_DIR}/retry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/retry_loop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  DEPS qelvo_base qelvo_json qelvo_telemetry ${CMAKE_DL_LIBS})
target_compile_definitions(qelvo_core PRIVATE QELVO_API_DOMAIN_DEFAULT="${QELVO_API_DOMAIN}")

if(QELVO_BUILD_TESTS)
  find_package(OpenSSL REQUIRED)
  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  # Debian's cpp-httplib is a compiled library; its pkg-config flags carry the
  # CPPHTTPLIB_*_SUPPORT switches it was built with.
  pkg_check_modules(CORE_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

  qelvo_test(core_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/context_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/curl_command_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/endpoint_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/hook_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/library_load_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/redirect_guard_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/request_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/response_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/response_document_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/retry_test.cpp
    DEPS qelvo_core qelvo_testkit)

  # Real HTTPS over loopback: an in-test cpp-httplib server, a CONNECT
  # proxy, and nghttpd for HTTP/2 when it is installed.
  qelvo_test(core_https_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/body_reader_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/client_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/curl_transport_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/curl_transport_limits_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/testing/tls_fixture.cpp
    DEPS qelvo_core qelvo_testkit PkgConfig::CORE_HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
