# tools/run-demo --windows as a new user meets it: with Qt's DLLs not yet
# beside the host (a fresh build folder has none) it builds what the host
# needs and prints what the Linux demo prints; with a display that cannot be
# opened it says so in the Linux host's line and stops, before Wine waits on
# the display for ever.
#
# The demo builds and changes a build folder of its own, WORK, never the one
# whose bin/ the other test programs load Qt's DLLs from. It runs in the tests'
# Wine prefix (WORK/wineprefix leads there), whose session the Wine fixture
# starts and ends; WINEPATH, which would find the other build's DLLs, is not
# passed on.
#   ROOT   the source tree
#   BUILD  the Windows build folder of the tests
#   WORK   the demo's build folder
file(MAKE_DIRECTORY "${WORK}")
if(NOT IS_SYMLINK "${WORK}/wineprefix")
  file(REMOVE_RECURSE "${WORK}/wineprefix")
  file(CREATE_LINK "${BUILD}/wineprefix" "${WORK}/wineprefix" SYMBOLIC)
endif()
file(REMOVE "${WORK}/bin/Qt6Core.dll" "${WORK}/plugins/platforms/qwindows.dll")
set(jobs 4)
if(DEFINED ENV{QV_JOBS})
  set(jobs "$ENV{QV_JOBS}")
endif()
execute_process(
  COMMAND env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=WINEPATH "QV_BUILD_DIR=${WORK}"
          "QV_JOBS=${jobs}" ${ROOT}/tools/run-demo --windows --type 13 --value 255 --apply
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 840)
if(NOT result EQUAL 0 OR NOT out STREQUAL "Initial Value:Value=255\n")
  message(FATAL_ERROR "run-demo --windows --apply ended with ${result}:\n${out}${err}")
endif()

execute_process(
  COMMAND env --unset=WAYLAND_DISPLAY --unset=WINEPATH "QV_BUILD_DIR=${WORK}" "QV_JOBS=${jobs}"
          DISPLAY=:97.0 ${ROOT}/tools/run-demo --windows --type 13
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
set(expected "qv-dialog-host: cannot open the display :97.0; use --screenshot FILE, --apply or --remove\n")
if(NOT result EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL expected)
  message(FATAL_ERROR "run-demo --windows with a display that cannot be opened ended with "
                      "${result}:\n${out}${err}")
endif()
