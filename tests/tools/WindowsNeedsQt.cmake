# Configuring the Windows cross build without a Qt for MinGW-w64 fails and
# says how to go on, unless the page is switched off on purpose.
#   ROOT       the source tree
#   TOOLCHAIN  the cross toolchain file
#   WORK       a scratch folder
file(REMOVE_RECURSE "${WORK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${ROOT} -B ${WORK} -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
          -DQV_QT_PREFIX=${WORK}/no-qt -DBUILD_TESTING=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the Windows build configured without its Qt:\n${out}${err}")
endif()
string(REGEX REPLACE "[ \n]+" " " said "${err}")
if(NOT said MATCHES "No Qt 6 for MinGW-w64 \\(run tools/build-qt-mingw, set QV_QT_PREFIX, or configure with -DQV_BUILD_PAGE=OFF")
  message(FATAL_ERROR "configuring does not say that Qt is missing:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
