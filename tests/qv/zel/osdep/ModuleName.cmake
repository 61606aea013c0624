# A release assertion of a program goes to the log named after the program's
# own path: a name the ANSI code page cannot hold, and a path longer than 260
# characters, make a log of their own name too.
#   WRITER    the writer program (with EMULATOR, the program that runs it)
#   FOLDER    a scratch folder's host path
#   SUFFIX    the executables' ending (".exe" in the Windows build)
file(REMOVE_RECURSE "${FOLDER}")
set(long "${FOLDER}/long")
foreach(i 1 2 3 4 5)
  string(APPEND long "/folder-${i}-of-a-path-longer-than-the-old-limit-of-260-characters")
endforeach()
# The installer's folder of each run has a plain name: the program takes its
# arguments as narrow text.
foreach(case "${FOLDER}/named|日本|1" "${long}|longname|2")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 dir)
  list(GET parts 1 name)
  list(GET parts 2 run)
  set(data "${FOLDER}/data-${run}")
  file(MAKE_DIRECTORY "${dir}" "${data}")
  file(COPY_FILE "${WRITER}" "${dir}/${name}${SUFFIX}")
  execute_process(COMMAND ${EMULATOR} "${dir}/${name}${SUFFIX}" release-assert
                          "Z:${data}" "reported by run ${run}"
                  RESULT_VARIABLE ran ERROR_VARIABLE errors)
  if(NOT ran EQUAL 0)
    message(FATAL_ERROR "${name}: the program ended with ${ran}: ${errors}")
  endif()
  set(log "${data}/ZEL/Error Logs/${name}.html")
  if(NOT EXISTS "${log}")
    file(GLOB_RECURSE made RELATIVE "${data}" "${data}/*")
    message(FATAL_ERROR "no log ${name}.html; the folder holds: ${made}")
  endif()
  file(READ "${log}" bytes)
  string(FIND "${bytes}" "reported by run ${run}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the assertion is not in ${name}.html")
  endif()
endforeach()
file(REMOVE_RECURSE "${FOLDER}")
