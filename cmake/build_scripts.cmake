# Scripts that run a built program during the build (the completion scripts,
# the manual pages). The program runs with an empty home and no QELVO_*
# variables: a developer's settings file (logging on, a broken file) must
# neither end up in the generated files nor break the build.

include_guard(GLOBAL)

# qelvo_write_build_script(<file> <usage> <body>)
# Writes the script run as `cmake -DOUTPUT=... -DHOME=... [-D...] -P <file>`:
# the usage line, the preamble that makes HOME (empty) and the directory of
# OUTPUT and clears the variables, then body.
function(qelvo_write_build_script file usage body)
  file(WRITE ${file} "# ${usage}\n" [=[
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${HOME}" "${dir}")
set(ENV{HOME} "${HOME}")
foreach(var QELVO_AK QELVO_SK QELVO_LOG QELVO_LOG_FILE QELVO_LOG_FORMAT QELVO_OUTPUT)
  unset(ENV{${var}})
endforeach()
]=] "${body}")
endfunction()
