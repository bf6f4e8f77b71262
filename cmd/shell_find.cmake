# The find command: offline search of the catalogue (pkg/find); after
# shell.cmake, which defines qelvo_cmd.
set(find_dir ${CMAKE_CURRENT_LIST_DIR})

target_sources(qelvo_cmd PRIVATE ${find_dir}/find.cpp)
target_link_libraries(qelvo_cmd PUBLIC qelvo_find)

qelvo_test(find_command_test SOURCES ${find_dir}/find_test.cpp DEPS qelvo_cmd_embedded)
