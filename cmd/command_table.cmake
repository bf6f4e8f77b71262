# The command table: what the command tree needs of the catalogue, derived
# at build time by qelvo-gen-commands and embedded as bytes.
set(cmd_dir ${CMAKE_CURRENT_LIST_DIR})

qelvo_library(qelvo_command_table SOURCES ${cmd_dir}/command_table.cpp DEPS qelvo_base)
qelvo_library(qelvo_command_table_build
  SOURCES ${cmd_dir}/command_table_build.cpp ${cmd_dir}/help_sections.cpp
  DEPS qelvo_command_table qelvo_catalogue qelvo_docparser)

add_executable(qelvo-gen-commands ${cmd_dir}/gen_commands_main.cpp)
target_link_libraries(qelvo-gen-commands PRIVATE qelvo_command_table_build qelvo_catalogue_embedded)
qelvo_target_options(qelvo-gen-commands)

set(command_table_bin ${CMAKE_CURRENT_BINARY_DIR}/commands.bin)
set(find_index_bin ${CMAKE_CURRENT_BINARY_DIR}/find_index.bin)
add_custom_command(
  OUTPUT ${command_table_bin} ${find_index_bin}
  COMMAND qelvo-gen-commands ${command_table_bin} ${find_index_bin}
  DEPENDS qelvo-gen-commands
  COMMENT "Deriving the command table from the catalogue"
  VERBATIM)
add_custom_target(qelvo_command_table_bin DEPENDS ${command_table_bin})

qelvo_test(command_table_test SOURCES ${cmd_dir}/command_table_test.cpp ${cmd_dir}/find_product_test.cpp
  ${cmd_dir}/action_heads_test.cpp DEPS qelvo_command_table_build)
