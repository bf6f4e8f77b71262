qelvo_fuzzer(fuzz_document_query SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/document_query.cpp DEPS qelvo_query qelvo_json)
