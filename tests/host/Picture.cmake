# Draws the demo host's dialog and compares it with its kept reference picture.
#   HOST, COMPARE  the demo host and qv-compare-pictures
#   EMULATOR       what runs them, for Windows programs (optional)
#   ARGS           the host's arguments, separated by '|'
#   REFERENCE      the kept picture
#   ACTUAL, DIFF   where the new picture goes, and the difference when they differ
#   UNLIKE         a picture this one must differ from: the English one, for
#                  the German (optional)
# tools/update-pictures makes the new pictures the references.
string(REPLACE "|" ";" args "${ARGS}")
file(REMOVE "${ACTUAL}" "${DIFF}")
get_filename_component(folder "${ACTUAL}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND ${EMULATOR} ${HOST} ${args} --screenshot ${ACTUAL}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qv-dialog-host ${args} exited with ${status}\n${out}${err}")
endif()
if(NOT EXISTS "${REFERENCE}")
  message(FATAL_ERROR "No reference picture ${REFERENCE}; the new one is ${ACTUAL}.\n"
                      "If it is right: tools/update-pictures")
endif()
execute_process(COMMAND ${EMULATOR} ${COMPARE} ${REFERENCE} ${ACTUAL} ${DIFF}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The dialog differs from ${REFERENCE}: ${out}${err}"
                      "The new picture is ${ACTUAL}, the difference (in red) ${DIFF}.\n"
                      "If the change is intended: tools/update-pictures")
endif()
message(STATUS "${out}")
if(UNLIKE AND EXISTS "${UNLIKE}")
  execute_process(COMMAND ${EMULATOR} ${COMPARE} ${UNLIKE} ${ACTUAL} ${DIFF}.unlike.png
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE "${DIFF}.unlike.png")
  if(status EQUAL 0)
    message(FATAL_ERROR "The dialog looks as in ${UNLIKE}: the language did not change")
  endif()
endif()
