# Every user can write below the common application-data folder, so a folder
# there on the way to the log can be a link; the links are made here, on the
# host, where Wine makes none itself.
#   PART=ways    with either folder a link, a release assertion goes nowhere
#                and nothing is made or written where the link leads; once
#                the link is gone, the same process logs its next one.
#   PART=reopen  a log whose file was busy when it was built looks at the way
#                again before it opens its file again: the folder of the log
#                moved elsewhere with a link in its place, nothing goes in.
#   WRITER    the writer program (with EMULATOR, the program that runs it)
#   FOLDER    a scratch folder's host path
# The writer pauses (see its --pause) while the host changes the way: this
# script answers, run again with ROLE=unlink or ROLE=swap and the writer's
# output as its input. Each side waits for the state it needs, the other's
# word, never for a time: a busy machine can start a program slowly.
# (The test's time limit bounds the waits.)
set(appdata "${FOLDER}/appdata")
set(elsewhere "${FOLDER}/elsewhere")
set(logs "${appdata}/ZEL/Error Logs")

if(DEFINED ROLE)
  # The writer's first pause, which it names on its output, this script's
  # input; its end without one is the end of that input. Answered once the
  # way is changed.
  # (A Windows program ends its lines in a carriage return too.)
  execute_process(COMMAND grep -m 1 -q -E "^paused 1\r?$" RESULT_VARIABLE paused)
  if(NOT paused EQUAL 0)
    message(FATAL_ERROR "the writer ended without pausing")
  endif()
  if(ROLE STREQUAL "unlink")
    file(REMOVE "${LINK}")
  elseif(ROLE STREQUAL "swap")
    file(COPY_FILE "${logs}/linked.html" "${FOLDER}/before.html")
    file(RENAME "${logs}" "${elsewhere}/logs")
    file(CREATE_LINK "${elsewhere}/logs" "${logs}" SYMBOLIC)
  endif()
  file(TOUCH "${appdata}.go1")
  return()
endif()

# Runs the writer's STEPs against the host's answer ROLE; fails unless both end
# well.
function(run_writer role)
  # The layer takes a Windows path's folders apart at backslashes only.
  string(REPLACE "/" "\\" windowsPath "Z:${appdata}")
  execute_process(COMMAND ${EMULATOR} ${WRITER} assert "${windowsPath}" linked ${ARGN}
                  COMMAND ${CMAKE_COMMAND} -DROLE=${role} -DFOLDER=${FOLDER} -DLINK=${LINK}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULTS_VARIABLE results ERROR_VARIABLE err)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "the writer and the host ended with ${results}\n${err}")
  endif()
endfunction()

# Fails unless the host file holds a log of two rows with exactly the event
# "NAME 0".
function(expect_log file name)
  execute_process(COMMAND ${EMULATOR} ${WRITER} check "Z:${file}" 2 1 ${name}
                  RESULT_VARIABLE checked ERROR_VARIABLE why)
  if(NOT checked EQUAL 0)
    message(FATAL_ERROR "${file} is not the log it should be:\n${why}")
  endif()
endfunction()

function(expect_empty folder)
  file(GLOB_RECURSE found LIST_DIRECTORIES true "${folder}/*")
  if(found)
    message(FATAL_ERROR "written where a link leads: ${found}")
  endif()
endfunction()

if(PART STREQUAL "ways")
  foreach(linked "${appdata}/ZEL" "${logs}")
    file(REMOVE_RECURSE "${FOLDER}")
    file(MAKE_DIRECTORY "${elsewhere}")
    get_filename_component(parent "${linked}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${elsewhere}" "${linked}" SYMBOLIC)
    set(LINK "${linked}")
    run_writer(unlink "not there 0" --pause "logged 0")
    expect_empty("${elsewhere}")
    expect_log("${logs}/linked.html" logged)
  endforeach()
elseif(PART STREQUAL "reopen")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${appdata}" "${elsewhere}")
  run_writer(swap "first 0" --held "busy 0" --pause "through the link 0")
  expect_log("${FOLDER}/before.html" first)
  file(READ "${FOLDER}/before.html" before HEX)
  file(READ "${elsewhere}/logs/linked.html" after HEX)
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "an event went in through the link")
  endif()
  file(GLOB inLogs "${elsewhere}/logs/*")
  if(NOT inLogs STREQUAL "${elsewhere}/logs/linked.html")
    message(FATAL_ERROR "made where the link leads: ${inLogs}")
  endif()
else()
  message(FATAL_ERROR "PART is ways or reopen")
endif()
file(REMOVE_RECURSE "${FOLDER}")
