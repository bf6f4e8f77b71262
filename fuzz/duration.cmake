qelvo_fuzzer(fuzz_duration SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/duration.cpp DEPS qelvo_base)
