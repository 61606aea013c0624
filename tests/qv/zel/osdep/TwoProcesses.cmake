# Two processes append to one log file at the same time: the second opens it
# while the first keeps writing, and neither is stopped by the other. The
# first goes on until it has seen the second's events in the file.
#   WRITER    the writer program (with EMULATOR, the program that runs it)
#   LOG       the log file's host path
file(REMOVE "${LOG}")
get_filename_component(folder "${LOG}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(rows 50)
set(count 2000)
set(windowsPath "Z:${LOG}")
# A pipeline runs both at once; the second waits for the first's "open".
execute_process(
  COMMAND ${EMULATOR} ${WRITER} "${windowsPath}" ${rows} ${count} first --announce
  COMMAND ${EMULATOR} ${WRITER} "${windowsPath}" ${rows} ${count} second --await
  RESULTS_VARIABLE results ERROR_VARIABLE err)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "the writers ended with ${results}\n${err}")
endif()

file(READ "${LOG}" log)
string(LENGTH "${log}" length)
math(EXPR expected "643 + 685 * ${rows}")
if(NOT length EQUAL expected)
  message(FATAL_ERROR "the log is ${length} bytes long, expected ${expected}")
endif()
# Each process keeps its own counters, so each has its own newest row; the
# file stays a log of its capacity.
foreach(marker 0 1 2)
  math(EXPR at "18 * ${marker} + 4")
  string(SUBSTRING "${log}" ${at} 10 field)
  string(STRIP "${field}" value)
  if(NOT value MATCHES "^[0-9]+$" OR value GREATER rows)
    message(FATAL_ERROR "marker ${marker} reads '${field}'")
  endif()
endforeach()
math(EXPR footerAt "${length} - 25")
string(SUBSTRING "${log}" ${footerAt} 25 footer)
if(NOT footer STREQUAL "</table>\n</body>\n</html>\n")
  message(FATAL_ERROR "the footer is damaged: '${footer}'")
endif()
