qelvo_fuzzer(fuzz_sandbox_checks SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sandbox_checks.cpp DEPS qelvo_sandbox)
