# The event recorder.
qelvo_library(qelvo_telemetry
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/telemetry.cpp ${CMAKE_CURRENT_SOURCE_DIR}/error_url.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/secret_name.cpp ${CMAKE_CURRENT_SOURCE_DIR}/secret_text.cpp
  DEPS qelvo_base qelvo_fs qelvo_json)

qelvo_test(telemetry_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/telemetry_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/secret_name_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/secret_text_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/recorder_faults_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/error_url_test.cpp
  DEPS qelvo_telemetry qelvo_testkit)
