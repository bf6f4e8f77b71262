# Project-wide helpers. Warnings are errors on our own code only; third-party
# headers come in as SYSTEM includes so they cannot break the build.

function(qelvo_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Warnings differ between compilers; only the g++ builds treat them as errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qelvo_library(<name> SOURCES ... [DEPS ...])
# A static library for one module; its headers are included as "pkg/<mod>/x.h".
function(qelvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qelvo_target_options(${name})
  set_property(GLOBAL APPEND PROPERTY QELVO_LIBRARIES ${name})
endfunction()

# The entry point every test executable shares, compiled once. It alone has
# the checkout's absolute paths on its command line, so that the test units
# themselves compile the same in any clone and a compiler cache serves them.
function(qelvo_test_main)
  if(TARGET qelvo_test_main)
    return()
  endif()
  add_library(qelvo_test_main STATIC ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
  target_link_libraries(qelvo_test_main PUBLIC GTest::gtest)
  target_compile_definitions(qelvo_test_main PRIVATE
    QELVO_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QELVO_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}")
  qelvo_target_options(qelvo_test_main)
endfunction()

# qelvo_test(<name> SOURCES ... [DEPS ...])
# One GoogleTest executable registered with CTest, tests discovered at run time.
function(qelvo_test name)
  if(NOT QELVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  qelvo_test_main()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qelvo_test_main GTest::gtest)
  qelvo_target_options(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# --- Module layering -------------------------------------------------------------
# A module is a folder with qelvo_library targets (pkg/<name>, cmd, sandbox);
# a folder inside one may be a module of its own (cmd/configure).
# Every library sees the whole checkout on its include path, so the layering
# is checked instead: a module's files may include the headers of the modules
# their targets reach through DEPS, directly or transitively, and no others.
# The CTest test "layering" (cmake/check_layering.cmake) reads the sources;
# what it needs to know of the targets is written here once they all exist.

function(qelvo_module_of target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${dir})
  set(${out} ${module} PARENT_SCOPE)
endfunction()

# The modules of the libraries target reaches through its links, its own
# module included.
function(qelvo_reached_modules target out)
  get_property(libraries GLOBAL PROPERTY QELVO_LIBRARIES)
  qelvo_module_of(${target} own)
  set(modules ${own})
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST libraries)
      qelvo_module_of(${current} module)
      list(APPEND modules ${module})
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST libraries)
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES modules)
  set(${out} "${modules}" PARENT_SCOPE)
endfunction()

# The C++ files of target that lie in module.
function(qelvo_module_sources target module out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(own "")
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    if(path MATCHES "^${PROJECT_SOURCE_DIR}/${module}/.*[.](cpp|h)$")
      list(APPEND own ${path})
    endif()
  endforeach()
  set(${out} "${own}" PARENT_SCOPE)
endfunction()

function(qelvo_register_layering_check)
  if(NOT QELVO_BUILD_TESTS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY QELVO_LIBRARIES)
  set(modules "")
  foreach(library IN LISTS libraries)
    qelvo_module_of(${library} module)
    list(APPEND modules ${module})
  endforeach()
  list(REMOVE_DUPLICATES modules)
  set(manifest "set(QELVO_MODULES \"${modules}\")\n")
  set(checked_targets "")
  foreach(module IN LISTS modules)
    set(module_allowed "")
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${module} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      qelvo_reached_modules(${target} allowed)
      if(target IN_LIST libraries)
        list(APPEND module_allowed ${allowed})
      endif()
      qelvo_module_sources(${target} ${module} sources)
      string(APPEND manifest "set(QELVO_SOURCES_${target} \"${sources}\")\n"
                             "set(QELVO_ALLOWED_${target} \"${allowed}\")\n")
      list(APPEND checked_targets ${target})
    endforeach()
    list(REMOVE_DUPLICATES module_allowed)
    string(APPEND manifest "set(QELVO_ALLOWED_${module} \"${module_allowed}\")\n")
  endforeach()
  string(APPEND manifest "set(QELVO_LAYERING_TARGETS \"${checked_targets}\")\n")
  set(manifest_file ${PROJECT_BINARY_DIR}/layering.cmake)
  file(WRITE ${manifest_file} "${manifest}")
  add_test(NAME layering
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_layering.cmake)
  add_test(NAME layering_check_test
           COMMAND ${CMAKE_COMMAND} -DCHECKER=${PROJECT_SOURCE_DIR}/cmake/check_layering.cmake
                   -DWORK_DIR=${PROJECT_BINARY_DIR}/layering_check_test
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_layering_test.cmake)
endfunction()

# Once every target of the project is defined.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qelvo_register_layering_check)
