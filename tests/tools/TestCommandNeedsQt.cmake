# The test command fails the Windows suite when Qt for MinGW-w64 cannot be
# built, naming why, and never goes on to build a smaller suite: a cmake on
# PATH that only records being called shows that nothing was configured.
#   ROOT  the source tree
#   WORK  a scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin")
# A cache "folder" that is a regular file: Qt cannot be built below it.
file(WRITE "${WORK}/cache" "")
file(WRITE "${WORK}/bin/cmake" "#!/bin/sh\necho called >>'${WORK}/cmake-called'\nexit 1\n")
file(CHMOD "${WORK}/bin/cmake" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
  COMMAND env "PATH=${WORK}/bin:$ENV{PATH}" "XDG_CACHE_HOME=${WORK}/cache"
          ${ROOT}/tools/test-all windows
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "test-all ended with ${result}, expected 1:\n${out}${err}")
endif()
if(NOT err MATCHES "test-all: windows: no Qt for MinGW-w64, so the suite fails \\([^\n]*cache[^\n]*\\)\n")
  message(FATAL_ERROR "test-all does not say in one line why the suite fails:\n${out}${err}")
endif()
if(EXISTS "${WORK}/cmake-called")
  message(FATAL_ERROR "test-all went on to configure the suite without its Qt:\n${out}${err}")
endif()
