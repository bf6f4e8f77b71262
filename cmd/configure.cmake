# The configure command, the pre-run and the recorder start-up.
set(configure_dir ${CMAKE_CURRENT_LIST_DIR})

qelvo_library(qelvo_configure
  SOURCES ${configure_dir}/configure.cpp ${configure_dir}/configure_keys.cpp
          ${configure_dir}/telemetry_init.cpp
  DEPS qelvo_config qelvo_telemetry qelvo_printer)

if(QELVO_BUILD_TESTS)
  # Runs the command in a process of its own, for the pseudo-terminal and
  # pipe tests.
  add_executable(configure_test_driver ${configure_dir}/configure_test_driver.cpp)
  target_link_libraries(configure_test_driver PRIVATE qelvo_configure)
  qelvo_target_options(configure_test_driver)

  qelvo_test(configure_test
    SOURCES ${configure_dir}/configure_test.cpp ${configure_dir}/configure_faults_test.cpp
            ${configure_dir}/telemetry_init_test.cpp
    DEPS qelvo_configure util)
  add_dependencies(configure_test configure_test_driver)
  target_compile_definitions(configure_test PRIVATE
    QELVO_CONFIGURE_DRIVER="$<TARGET_FILE:configure_test_driver>")
endif()
