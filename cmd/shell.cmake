# The command shell: the root, catalogue and built-in commands, parameter
# flags and action execution.
set(cmd_dir ${CMAKE_CURRENT_LIST_DIR})

qelvo_library(qelvo_cmd SOURCES
    ${cmd_dir}/action.cpp
    ${cmd_dir}/completion.cpp
    ${cmd_dir}/auth_origin.cpp
    ${cmd_dir}/configure_command.cpp
    ${cmd_dir}/default_region.cpp
    ${cmd_dir}/console_windows.cpp
    ${cmd_dir}/executor.cpp
    ${cmd_dir}/param.cpp
    ${cmd_dir}/prerun.cpp
    ${cmd_dir}/root.cpp
    ${cmd_dir}/version.cpp
  DEPS qelvo_command_table qelvo_cli qelvo_json qelvo_config qelvo_configure qelvo_telemetry
       qelvo_core qelvo_query qelvo_printer)

qelvo_library(qelvo_cmd_embedded SOURCES ${cmd_dir}/embedded_commands.cpp ${command_table_bin}
  DEPS qelvo_cmd qelvo_catalogue_embedded)
target_compile_definitions(qelvo_cmd_embedded PRIVATE QELVO_COMMAND_TABLE="${command_table_bin}")
set_source_files_properties(${cmd_dir}/embedded_commands.cpp PROPERTIES OBJECT_DEPENDS ${command_table_bin})

qelvo_test(cmd_test SOURCES ${cmd_dir}/param_test.cpp
    ${cmd_dir}/auth_origin_test.cpp
    ${cmd_dir}/shell_test.cpp
  DEPS qelvo_cmd qelvo_command_table_build)
