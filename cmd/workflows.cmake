# The workflow flags of action commands: every page, waiting for a state,
# input from files and the dry run.
set(workflows_dir ${CMAKE_CURRENT_LIST_DIR})

target_sources(qelvo_cmd PRIVATE
    ${workflows_dir}/describe_target.cpp
    ${workflows_dir}/file_param.cpp
    ${workflows_dir}/workflow_flags.cpp)
target_sources(qelvo_command_table_build PRIVATE ${workflows_dir}/flag_clashes.cpp)

qelvo_test(workflow_unit_test SOURCES
    ${workflows_dir}/describe_target_test.cpp
    ${workflows_dir}/file_param_test.cpp
    ${workflows_dir}/flag_clashes_test.cpp
    ${workflows_dir}/workflow_flags_test.cpp
  DEPS qelvo_cmd qelvo_command_table_build)
