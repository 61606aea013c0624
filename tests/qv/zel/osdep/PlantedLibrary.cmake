# Runs the planted-library test in a Wine prefix of its own, in which the
# current folder is searched before the system folder (SafeDllSearchMode 0, a
# setting an administrator may have made) and Wine takes a library of a
# system name from a file it finds rather than its own (mpr=n,b).
#   TEST        the test program
#   PLANTED     the planted library, copied into the current folder as mpr.dll
#   WORK        the test's folder
#   WINE64, WINESERVER
include(${CMAKE_CURRENT_LIST_DIR}/../../../support/FreshWinePrefix.cmake)
qv_fresh_wine_prefix("${WORK}/prefix")
qv_wine(status out err reg add "HKLM\\System\\CurrentControlSet\\Control\\Session Manager"
        /v SafeDllSearchMode /t REG_DWORD /d 0 /f)
if(NOT status EQUAL 0)
  qv_wine_fail("cannot set SafeDllSearchMode: ${out}${err}")
endif()
file(MAKE_DIRECTORY "${WORK}/current")
file(COPY_FILE "${PLANTED}" "${WORK}/current/mpr.dll")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=;mpr=n,b")
execute_process(COMMAND "${WINE64}" "${TEST}" WORKING_DIRECTORY "${WORK}/current"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
qv_end_wine_prefix()
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the test failed (${status})")
endif()
