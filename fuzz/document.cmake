qelvo_fuzzer(fuzz_document SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/document.cpp DEPS qelvo_json)
