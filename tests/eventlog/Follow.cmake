# qv-eventlog --follow beside a writer process that judges what it prints:
# rows appended one at a time, and after the file is replaced by a log of
# another capacity, each printed once and in order.
#   READER, WRITER  the programs (with EMULATOR, the program that runs them)
#   FOLDER          a scratch folder's host path
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
set(log "Z:${FOLDER}/follow.html")
execute_process(COMMAND ${EMULATOR} ${WRITER} append "${log}" 4 3 s RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "no log to follow: ${made}")
endif()
# The commands run at once, the reader's output the writer's input.
execute_process(COMMAND ${EMULATOR} ${READER} --follow --json "${log}"
                COMMAND ${EMULATOR} ${WRITER} follow "${log}"
                RESULTS_VARIABLE results ERROR_VARIABLE err TIMEOUT 120)
list(GET results 1 judged)
if(NOT judged EQUAL 0)
  message(FATAL_ERROR "the follower missed rows (${results}):\n${err}")
endif()
list(GET results 0 followed)
if(followed EQUAL 0)
  message(FATAL_ERROR "the follower ended well on a closed output")
endif()
file(REMOVE_RECURSE "${FOLDER}")
