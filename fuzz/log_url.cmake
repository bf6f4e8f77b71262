qelvo_fuzzer(fuzz_log_url SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/log_url.cpp DEPS qelvo_telemetry)
