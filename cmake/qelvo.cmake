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

# The headers nearly every test unit parses: GoogleTest and the heavier parts
# of the standard library (about a second of compiler time a unit). They are
# precompiled once per tree in a target of their own and reused by every test
# target. That target has no definitions and names the headers by <>, so
# neither its command line nor CMake's generated header holds a path of the
# checkout: a compiler cache serves it, and so its users, in any clone.
# g++ only: clang writes the absolute paths of the header into the precompiled
# file and reads them back, so a cache could not hand that file to another
# clone, and every test unit built on it would miss too.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  option(QELVO_PCH "Precompile the headers every test unit parses" ON)
else()
  option(QELVO_PCH "Precompile the headers every test unit parses" OFF)
endif()
set(QELVO_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <chrono> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <sstream> <string> <string_view> <thread> <unordered_map> <variant> <vector>)

function(qelvo_test_pch)
  if(TARGET qelvo_test_pch)
    return()
  endif()
  add_library(qelvo_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(qelvo_test_pch PRIVATE GTest::gtest)
  qelvo_target_options(qelvo_test_pch)
  qelvo_test_code_options(qelvo_test_pch)
  target_precompile_headers(qelvo_test_pch PRIVATE ${QELVO_TEST_PCH_HEADERS})
endfunction()

# Options of the test code itself, not of the libraries it tests: those keep
# the tree's flags, so the tests still test the release code, while the test
# units (GoogleTest's macros expand to much code) skip -O3's costly passes.
# QELVO_TEST_CODE marks the target for the sanitizer tree's flags too.
function(qelvo_test_code_options target)
  set_property(TARGET ${target} PROPERTY QELVO_TEST_CODE ON)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ 12 at -O1 reports a concatenation of std::string in a table row
      # as out of bounds (workflow_flags_test.cpp), a false alarm of its own;
      # the sanitizer tree checks the test code's bounds for real.
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
  endif()
endfunction()

# qelvo_use_test_pch(<target>): the target's units start with the headers of
# QELVO_TEST_PCH_HEADERS, already compiled.
function(qelvo_use_test_pch target)
  qelvo_test_code_options(${target})
  if(NOT QELVO_PCH)
    return()
  endif()
  qelvo_test_pch()
  target_precompile_headers(${target} REUSE_FROM qelvo_test_pch)
  # Lets ccache, when it must preprocess a unit, see which header was used.
  target_compile_options(${target} PRIVATE -fpch-preprocess)
endfunction()

# ccache hands out a unit built with a precompiled header only when told that
# the header's own definitions and times may be ignored (its contents are
# still hashed); without this every test unit would be compiled afresh in
# every build. Set here so that a plain developer build gets it too.
function(qelvo_ccache_for_pch)
  foreach(lang C CXX)
    set(launcher "${CMAKE_${lang}_COMPILER_LAUNCHER}")
    if(QELVO_PCH AND launcher MATCHES "(^|[/;])ccache$")
      set(CMAKE_${lang}_COMPILER_LAUNCHER
          env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${launcher}
          PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
qelvo_ccache_for_pch()

# qelvo_test(<name> SOURCES ... [DEPS ...] [ENVIRONMENT NAME=VALUE ...])
# One GoogleTest executable registered with CTest, tests discovered at run time.
# Paths a test needs (a program, a data folder) come in through ENVIRONMENT
# (generator expressions allowed) rather than as compile definitions, so that
# the units compile the same in every clone and a compiler cache serves them.
function(qelvo_test name)
  if(NOT QELVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  qelvo_test_main()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qelvo_test_main GTest::gtest)
  qelvo_target_options(${name})
  qelvo_use_test_pch(${name})
  include(GoogleTest)
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# The programs end-to-end tests run, as ENVIRONMENT entries for a test.
function(qelvo_program_environment out)
  set(${out} "QELVO_CLI_PROGRAM=$<TARGET_FILE:qelvo-cli>" "QELVO_SANDBOX_PROGRAM=$<TARGET_FILE:qelvo-sandbox>"
      PARENT_SCOPE)
endfunction()

# qelvo_include_fragments(<name> ...)
# Includes <name>.cmake of the current folder in the order given: a fragment
# may use what an earlier one defined. A fragment in the folder that is not
# named stops the configuration, so a new one cannot be left out unnoticed.
macro(qelvo_include_fragments)
  file(GLOB _qelvo_present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(_qelvo_fragment ${ARGN})
    list(REMOVE_ITEM _qelvo_present ${_qelvo_fragment}.cmake)
  endforeach()
  if(_qelvo_present)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: ${_qelvo_present} not named in qelvo_include_fragments")
  endif()
  foreach(_qelvo_fragment ${ARGN})
    include(${CMAKE_CURRENT_SOURCE_DIR}/${_qelvo_fragment}.cmake)
  endforeach()
endmacro()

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
