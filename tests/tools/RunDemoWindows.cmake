# tools/run-demo --windows as a new user meets it: with Qt's DLLs not yet
# beside the host (a fresh build folder has none) it builds what the host
# needs and prints what the Linux demo prints; with a display that cannot be
# opened it says so in the Linux host's line and stops, before Wine waits on
# the display for ever.
#   ROOT   the source tree
#   BUILD  the Windows build folder
file(REMOVE "${BUILD}/bin/Qt6Core.dll" "${BUILD}/plugins/platforms/qwindows.dll")
execute_process(
  COMMAND env --unset=DISPLAY --unset=WAYLAND_DISPLAY "QV_BUILD_DIR=${BUILD}"
          ${ROOT}/tools/run-demo --windows --type 13 --value 255 --apply
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
if(NOT result EQUAL 0 OR NOT out STREQUAL "Initial Value:Value=255\n")
  message(FATAL_ERROR "run-demo --windows --apply ended with ${result}:\n${out}${err}")
endif()

execute_process(
  COMMAND env --unset=WAYLAND_DISPLAY "QV_BUILD_DIR=${BUILD}" DISPLAY=:97.0
          ${ROOT}/tools/run-demo --windows --type 13
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
set(expected "qv-dialog-host: cannot open the display :97.0; use --screenshot FILE, --apply or --remove\n")
if(NOT result EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL expected)
  message(FATAL_ERROR "run-demo --windows with a display that cannot be opened ended with "
                      "${result}:\n${out}${err}")
endif()
