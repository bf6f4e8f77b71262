# cmake -DMANIFEST=<build>/layering.cmake -DSOURCE_DIR=<checkout> -P check_layering.cmake
#
# Fails when a file of one module includes a header of another module
# ("pkg/<name>/...", "cmd/...", "sandbox/...") that it does not depend on.
# A file compiled by a target of its own module answers to that target's
# DEPS, direct or transitive; any other file of the module (a header, a file
# no target of the module compiles) to those of all the module's libraries.
# Modules nest (cmd and cmd/configure): a file or header belongs to the
# deepest module whose folder holds it.
# The manifest, written at configure time, holds the targets and their
# dependencies; the files are read afresh on each run.

cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})

set(violations "")

# The deepest module whose folder path (relative to the checkout) lies in; "" for none.
function(owning_module path out)
  set(owner "")
  foreach(module IN LISTS QELVO_MODULES)
    string(FIND "${path}" "${module}/" at)
    string(LENGTH "${module}" length)
    string(LENGTH "${owner}" owner_length)
    if(at EQUAL 0 AND length GREATER owner_length)
      set(owner "${module}")
    endif()
  endforeach()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# file: absolute path; owner: what declares the dependencies; allowed: modules.
function(check_file file owner allowed)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" header "${line}")
    owning_module("${header}" module)
    if(module AND NOT module IN_LIST allowed)
      string(APPEND violations "  ${shown} includes \"${header}\", but no DEPS of ${owner} leads to ${module}\n")
    endif()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

set(checked "")
foreach(target IN LISTS QELVO_LAYERING_TARGETS)
  foreach(file IN LISTS QELVO_SOURCES_${target})
    check_file("${file}" "${target}" "${QELVO_ALLOWED_${target}}")
    list(APPEND checked "${file}")
  endforeach()
endforeach()

foreach(module IN LISTS QELVO_MODULES)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${module}/*.h" "${SOURCE_DIR}/${module}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    owning_module("${relative}" owner)
    if(owner STREQUAL module AND NOT file IN_LIST checked)
      check_file("${file}" "the libraries of ${module}" "${QELVO_ALLOWED_${module}}")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that cross the module layering (add the DEPS in the module's CMake file):\n"
                      "${violations}")
endif()
