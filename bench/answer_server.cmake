# The in-memory HTTPS server bench/answer fetches its answers from.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(answer_server ${CMAKE_CURRENT_LIST_DIR}/answer_server.cpp)
target_link_libraries(answer_server PRIVATE PkgConfig::BENCH_HTTPLIB)
qelvo_target_options(answer_server)
