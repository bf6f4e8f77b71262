# cmake -DCHECKER=<checkout>/cmake/check_layering.cmake -DWORK_DIR=<dir> -P check_layering_test.cmake
#
# The layering check on a small tree of nested modules: "a" and "a/b", a
# folder inside a module being a module of its own. A header belongs to the
# deepest module that holds it, and a file of a/b answers to a/b's DEPS,
# never to a's.

cmake_minimum_required(VERSION 3.25)

set(tree ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${tree})

function(write path)
  file(WRITE ${tree}/${path} "${ARGN}\n")
endfunction()

function(run_check manifest out_result out_text)
  file(WRITE ${WORK_DIR}/manifest.cmake "${manifest}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK_DIR}/manifest.cmake -DSOURCE_DIR=${tree} -P ${CHECKER}
    RESULT_VARIABLE result ERROR_VARIABLE text OUTPUT_VARIABLE ignored)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

# expect(<words of an if() condition> MESSAGE <text>)
function(expect)
  cmake_parse_arguments(ARG "" "MESSAGE" "" ${ARGN})
  if(NOT (${ARG_UNPARSED_ARGUMENTS}))
    message(FATAL_ERROR "${ARG_MESSAGE}")
  endif()
endfunction()

# a/b depends on nothing; a depends on a/b.
write(a/b/y.h "#pragma once")
write(a/b/x.cpp "#include \"a/b/y.h\"")
write(a/w.h "#pragma once\n#include \"a/b/y.h\"")
write(a/v.cpp "#include \"a/w.h\"\n#include \"a/b/y.h\"")
set(clean "set(QELVO_MODULES \"a;a/b\")
set(QELVO_SOURCES_lib_a \"${tree}/a/v.cpp\")
set(QELVO_ALLOWED_lib_a \"a;a/b\")
set(QELVO_SOURCES_lib_b \"${tree}/a/b/x.cpp\")
set(QELVO_ALLOWED_lib_b \"a/b\")
set(QELVO_ALLOWED_a \"a;a/b\")
set(QELVO_ALLOWED_a/b \"a/b\")
set(QELVO_LAYERING_TARGETS \"lib_a;lib_b\")
")
run_check("${clean}" result text)
expect(result EQUAL 0 MESSAGE "a tree that keeps its layering fails:\n${text}")

# Upwards: a file and a header of a/b include a's header.
write(a/b/x.cpp "#include \"a/b/y.h\"\n#include \"a/w.h\"")
write(a/b/z.h "#pragma once\n#include \"a/w.h\"")
run_check("${clean}" result text)
expect(NOT result EQUAL 0 MESSAGE "a/b including a's header passes")
string(FIND "${text}" "a/b/x.cpp includes \"a/w.h\", but no DEPS of lib_b leads to a\n" at)
expect(at GREATER -1 MESSAGE "the compiled file of a/b is not reported:\n${text}")
string(FIND "${text}" "a/b/z.h includes \"a/w.h\", but no DEPS of the libraries of a/b leads to a\n" at)
expect(at GREATER -1 MESSAGE "the header of a/b is not reported against a/b:\n${text}")
string(FIND "${text}" "of the libraries of a leads" at)
expect(at EQUAL -1 MESSAGE "a file of a/b is checked as one of a:\n${text}")
string(FIND "${text}" "y.h\", but" at)
expect(at EQUAL -1 MESSAGE "a/b's own header is reported:\n${text}")

# Downwards without the dependency: a/b's header is not a's own.
write(a/b/x.cpp "#include \"a/b/y.h\"")
file(REMOVE ${tree}/a/b/z.h)
string(REPLACE "set(QELVO_ALLOWED_lib_a \"a;a/b\")" "set(QELVO_ALLOWED_lib_a \"a\")" narrow "${clean}")
run_check("${narrow}" result text)
expect(NOT result EQUAL 0 MESSAGE "a including a/b's header without the dependency passes")
string(FIND "${text}" "a/v.cpp includes \"a/b/y.h\", but no DEPS of lib_a leads to a/b\n" at)
expect(at GREATER -1 MESSAGE "the include of the nested module is not reported:\n${text}")
