qelvo_fuzzer(fuzz_command_line SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/command_line.cpp DEPS qelvo_cmd)
