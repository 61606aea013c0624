# Several processes append to one log file at the same time, all starting at
# once, so that they meet in creating the file as well as in appending to it.
# No row may be lost: the file must hold every event of every process, each
# once, each process's in its order.
#   WRITER    the writer program (with EMULATOR, the program that runs it)
#   LOG       the log file's host path
#   PROCESSES how many writers
#   EVENTS    how many events each writes
#   ROWS      the log's capacity, at least PROCESSES x EVENTS
file(REMOVE "${LOG}")
get_filename_component(folder "${LOG}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(windowsPath "Z:${LOG}")
set(commands "")
set(names "")
foreach(i RANGE 1 ${PROCESSES})
  list(APPEND commands COMMAND ${EMULATOR} ${WRITER} append "${windowsPath}" ${ROWS} ${EVENTS} w${i})
  list(APPEND names w${i})
endforeach()
# The commands of one execute_process run at the same time.
execute_process(${commands} RESULTS_VARIABLE results ERROR_VARIABLE err)
foreach(result IN LISTS results)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the writers ended with ${results}\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${EMULATOR} ${WRITER} check "${windowsPath}" ${ROWS} ${EVENTS} ${names}
                RESULT_VARIABLE checked ERROR_VARIABLE why)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the log lost or mixed up rows:\n${why}")
endif()
