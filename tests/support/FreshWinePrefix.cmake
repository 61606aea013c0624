# For test scripts run with cmake -P that need Windows as a user's machine has
# it: a Wine prefix of the test's own, made anew, and nothing of the shared
# test prefix. The script defines WINE64 and WINESERVER.
#
#   qv_fresh_wine_prefix(FOLDER)  removes FOLDER and boots a prefix there
#   qv_wine(RESULT OUT ERR ARGS...) runs a Windows program in it
#   qv_wine_fail(MESSAGE)         ends the prefix's server, then fails
#   qv_end_wine_prefix()          ends the server and waits for it

function(qv_fresh_wine_prefix folder)
  file(REMOVE_RECURSE "${folder}")
  get_filename_component(parent "${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  set(ENV{WINEPREFIX} "${folder}")
  set(ENV{WINEDEBUG} -all)
  # No Mono or Gecko installers: nothing here needs them, and they would ask.
  set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
  set(ENV{LC_ALL} C.UTF-8)
  unset(ENV{WINEPATH})
  # The prefix's own processes outlive the boot; into a file, so that no one
  # waits on a pipe they hold.
  execute_process(COMMAND "${WINE64}" wineboot --init RESULT_VARIABLE status
    OUTPUT_FILE "${folder}.boot.log" ERROR_FILE "${folder}.boot.log" TIMEOUT 300)
  if(NOT status EQUAL 0)
    file(READ "${folder}.boot.log" log)
    qv_wine_fail("wineboot in ${folder} failed (${status}):\n${log}")
  endif()
  execute_process(COMMAND "${WINESERVER}" -w TIMEOUT 120)
endfunction()

function(qv_wine result out err)
  execute_process(COMMAND "${WINE64}" ${ARGN} RESULT_VARIABLE status
    OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 300)
  set(${result} "${status}" PARENT_SCOPE)
  set(${out} "${output}" PARENT_SCOPE)
  set(${err} "${error}" PARENT_SCOPE)
endfunction()

function(qv_end_wine_prefix)
  execute_process(COMMAND "${WINESERVER}" -k ERROR_QUIET)
  execute_process(COMMAND "${WINESERVER}" -w TIMEOUT 120)
endfunction()

function(qv_wine_fail message)
  qv_end_wine_prefix()
  message(FATAL_ERROR "${message}")
endfunction()
