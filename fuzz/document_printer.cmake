qelvo_fuzzer(fuzz_document_printer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/document_printer.cpp DEPS qelvo_printer qelvo_json)
