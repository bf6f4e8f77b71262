qelvo_fuzzer(fuzz_complete SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/complete.cpp DEPS qelvo_cmd)
