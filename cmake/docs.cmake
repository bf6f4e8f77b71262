# Manual pages and the package documentation folder.
#
# The manual pages are made at build time by help2man from each program's
# own --help, so they cannot fall behind the programs; what --help does not
# say (environment, files, exit status, examples) comes from
# cmake/man/<program>.h2m. Debian installs them
# and the changelog compressed (gzip -9n: no name or time stamp, so the
# bytes depend only on the text).

find_program(QELVO_HELP2MAN help2man)
find_program(QELVO_GZIP gzip REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/build_scripts.cmake)
set(QELVO_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(QELVO_MAN_SCRIPT ${QELVO_MAN_DIR}/write-manpage.cmake)
qelvo_write_build_script(${QELVO_MAN_SCRIPT}
  "cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=... -DVERSION=... -DSUMMARY=... -DINCLUDE=... -DOUTPUT=... -DHOME=... -P write-manpage.cmake" [=[
# The help texts are UTF-8; help2man writes them as they are only in a
# UTF-8 locale.
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --locale=C.UTF-8
                        "--version-string=${VERSION}" "--name=${SUMMARY}" "--include=${INCLUDE}"
                        "${PROGRAM}"
                OUTPUT_FILE "${OUTPUT}.tmp" ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "help2man ${PROGRAM} failed (${rc}): ${err}")
endif()
# Left-aligned text: the Chinese help lines have no spaces that justified
# text could stretch, and groff warns about each of them.
file(READ "${OUTPUT}.tmp" page)
string(REGEX REPLACE "(\n[.]TH [^\n]*\n)" "\\1.ad l\n" page "${page}")
file(WRITE "${OUTPUT}.tmp" "${page}")
execute_process(COMMAND "${GZIP}" -9n -f "${OUTPUT}.tmp" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT}.tmp failed (${rc})")
endif()
file(RENAME "${OUTPUT}.tmp.gz" "${OUTPUT}")
]=])

# program, one-line summary
set(QELVO_MAN_PAGES
    "qelvo-cli|command-line client for the Qelvo cloud API"
    "qelvo-sandbox|local Qelvo API gateway for trying and testing qelvo-cli")
set(QELVO_MAN_FILES)
if(QELVO_HELP2MAN)
  foreach(entry ${QELVO_MAN_PAGES})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 program)
    list(GET fields 1 summary)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(output ${QELVO_MAN_DIR}/${program}.1.gz)
    set(include ${PROJECT_SOURCE_DIR}/cmake/man/${program}.h2m)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${QELVO_HELP2MAN} -DGZIP=${QELVO_GZIP}
              -DPROGRAM=$<TARGET_FILE:${program}> -DVERSION=${PROJECT_VERSION}
              "-DSUMMARY=${summary}" -DINCLUDE=${include} -DOUTPUT=${output}
              -DHOME=${QELVO_MAN_DIR}/home -P ${QELVO_MAN_SCRIPT}
      DEPENDS ${program} ${QELVO_MAN_SCRIPT} ${include}
      COMMENT "Generating the manual page of ${program}"
      VERBATIM)
    list(APPEND QELVO_MAN_FILES ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(qelvo_man_pages ALL DEPENDS ${QELVO_MAN_FILES})
  if(QELVO_BUILD_TESTS)
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
      add_test(NAME man_pages
               COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/man/man_pages_test.py
                       ${PROJECT_SOURCE_DIR} ${QELVO_MAN_DIR})
    endif()
  endif()
else()
  message(STATUS "help2man not found: no manual pages (scripts/setup installs it)")
endif()

set(QELVO_DOC_CHANGELOG ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${QELVO_DOC_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${QELVO_GZIP}
          ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${QELVO_DOC_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(qelvo_doc ALL DEPENDS ${QELVO_DOC_CHANGELOG})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${QELVO_DOC_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qelvo-cli)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME qelvo-cli)
