qelvo_fuzzer(fuzz_sandbox_state
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sandbox_state.cpp ${PROJECT_SOURCE_DIR}/sandbox/testing/test_kinds.cpp
  DEPS qelvo_sandbox)
target_include_directories(fuzz_sandbox_state PRIVATE ${PROJECT_SOURCE_DIR})
