# Finding actions and values: the find command (pkg/find) and the completion
# of flag values. After shell.cmake, which defines qelvo_cmd.
set(find_dir ${CMAKE_CURRENT_LIST_DIR})

target_sources(qelvo_command_table PRIVATE ${find_dir}/enum_values.cpp)
target_sources(qelvo_cmd PRIVATE
    ${find_dir}/find.cpp
    ${find_dir}/live_completion.cpp
    ${find_dir}/value_completion.cpp)
target_link_libraries(qelvo_cmd PUBLIC qelvo_find qelvo_fs)

# find's search index, written by the command table's generator with it.
target_link_libraries(qelvo-gen-commands PRIVATE qelvo_cmd)
target_sources(qelvo_cmd_embedded PRIVATE ${find_index_bin})
target_compile_definitions(qelvo_cmd_embedded PRIVATE QELVO_FIND_INDEX="${find_index_bin}")
set_property(SOURCE ${find_dir}/embedded_commands.cpp APPEND PROPERTY OBJECT_DEPENDS ${find_index_bin})

qelvo_test(find_command_test SOURCES
    ${find_dir}/enum_values_test.cpp
    ${find_dir}/find_test.cpp
    ${find_dir}/value_completion_test.cpp
  DEPS qelvo_cmd_embedded)
