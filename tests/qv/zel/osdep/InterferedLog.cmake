# Another process gets in the way of a writer's log for a moment, as any user
# may: the events meanwhile are dropped, the log is never closed for good, and
# the writer's later events go in.
#   WRITER    the writer program (with EMULATOR, the program that runs it)
#   FOLDER    a scratch folder's host path
#   CASE      share-read: a process opens the log for reading, sharing it
#               only for reading, while the writer makes its first two events
#               (Windows' sharing refuses the writer's open), then lets go
#             hard-link: a second name for the log stands during two events,
#               then is removed
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
set(log "${FOLDER}/log.html")
set(pause "${FOLDER}/pause")
string(REPLACE ";" " " run "${EMULATOR} '${WRITER}'")
# Waits for a file the other side makes, a minute at most.
set(wait_for [=[w() { n=0; while [ ! -e "$1" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; }]=])
# Past the pause the log keeps after a refusal (a second).
set(past_pause "sleep 1.2")

execute_process(COMMAND ${EMULATOR} ${WRITER} append "Z:${log}" 20 1 before
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "no log to begin with: ${made}")
endif()

set(writer "${run} append 'Z:${log}' 20 10 x --acks")
if(CASE STREQUAL "share-read")
  set(script "${wait_for}
    ${run} share-read 'Z:${log}' 'Z:${FOLDER}/ready' 'Z:${FOLDER}/release' & H=$!
    w '${FOLDER}/ready'
    ${writer} --pauses 'Z:${pause}' 2 > '${FOLDER}/acks' 2>/dev/null & W=$!
    w '${pause}.ready1'
    touch '${FOLDER}/release'; wait $H; ${past_pause}
    touch '${pause}.go1'; wait $W; exit 0")
  # Under Wine the open is refused as on Windows; the emulation's own sharing
  # rules decide it on Linux.
  set(refused "")
  if(EMULATOR)
    set(refused "x 0;x 1")
  endif()
  set(written "x 2;x 3;x 4;x 5;x 6;x 7;x 8;x 9")
elseif(CASE STREQUAL "hard-link")
  set(script "${wait_for}
    ${writer} --pauses 'Z:${pause}' 1,3 > '${FOLDER}/acks' 2>/dev/null & W=$!
    w '${pause}.ready1'; ln '${log}' '${FOLDER}/second.html'; touch '${pause}.go1'
    w '${pause}.ready2'; rm '${FOLDER}/second.html'; ${past_pause}; touch '${pause}.go2'
    wait $W; exit 0")
  set(refused "x 1;x 2")
  set(written "x 0;x 3;x 4;x 5;x 6;x 7;x 8;x 9")
else()
  message(FATAL_ERROR "no such case: ${CASE}")
endif()

execute_process(COMMAND sh -c "${script}" RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the run ended with ${ran}")
endif()
file(STRINGS "${FOLDER}/acks" acks)
message(STATUS "written: ${acks}")
foreach(event IN LISTS written)
  if(NOT event IN_LIST acks)
    message(FATAL_ERROR "\"${event}\" after the interference was not written")
  endif()
endforeach()
foreach(event IN LISTS refused)
  if(event IN_LIST acks)
    message(FATAL_ERROR "\"${event}\" was written while the file was another's too")
  endif()
endforeach()
execute_process(COMMAND ${EMULATOR} ${WRITER} holds "Z:${log}" "${FOLDER}/acks"
                RESULT_VARIABLE held OUTPUT_VARIABLE counted ERROR_VARIABLE missing)
if(NOT held EQUAL 0)
  message(FATAL_ERROR "acknowledged rows lost: ${missing}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
