# cmake --install of the Windows build into FOLDER, and what it gives: the
# files a user needs and none that only the tests need, licence texts with
# Windows line ends, and every DLL its binaries import at hand
# (tools/check-windows-folder); the check itself fails on a copy without
# Qt6Gui.dll.
#   BUILD, FOLDER, ROOT, PYTHON (Debian's, with python3-pefile)
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${FOLDER}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()

set(required
  bin/initialvaluepage.dll bin/qv-dialog-host.exe bin/Qt6Core.dll bin/Qt6Gui.dll
  bin/Qt6Widgets.dll bin/qt.conf bin/translations/initialvaluepage_de.qm
  bin/translations/qv-dialog-host_de.qm bin/translations/qtbase_de.qm
  plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll
  plugins/styles/qwindowsvistastyle.dll lib/fonts/DejaVuSans.ttf
  licenses/README.txt licenses/Qt-LGPL-3.0.txt licenses/Qt-GPL-3.0.txt licenses/Qt-notices.txt
  licenses/MinGW-w64-runtime.txt licenses/GCC-runtime-library-exception.txt
  licenses/DejaVu-fonts.txt)
foreach(file IN LISTS required)
  if(NOT EXISTS "${FOLDER}/${file}")
    message(FATAL_ERROR "the installed folder lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${FOLDER}" "${FOLDER}/*")
foreach(file IN LISTS installed)
  if(file MATCHES "Qt6Test|qminimal|_tests?\\.exe$|\\.debug$|\\.a$|\\.pdb$")
    message(FATAL_ERROR "the installed folder holds ${file}, which no user needs")
  endif()
endforeach()
# Windows line ends only (read as bytes: file(READ) drops carriage returns),
# and texts that hold what they are named for.
file(GLOB licenses "${FOLDER}/licenses/*")
execute_process(COMMAND ${PYTHON} -c
  "import sys\nfor p in sys.argv[1:]:\n    d = open(p, 'rb').read()\n    if b'\\n' in d.replace(b'\\r\\n', b''): print(p)"
  ${licenses} OUTPUT_VARIABLE lone_line_ends)
if(NOT lone_line_ends STREQUAL "")
  message(FATAL_ERROR "line ends without a carriage return in:\n${lone_line_ends}")
endif()
file(READ "${FOLDER}/licenses/GCC-runtime-library-exception.txt" gcc)
file(READ "${FOLDER}/licenses/Qt-LGPL-3.0.txt" lgpl)
if(NOT gcc MATCHES "GCC RUNTIME LIBRARY EXCEPTION" OR NOT lgpl MATCHES "LESSER GENERAL PUBLIC LICENSE")
  message(FATAL_ERROR "a licence file does not hold its licence")
endif()
# Stripped, with the way to its debug information.
execute_process(COMMAND ${OBJDUMP} -h "${FOLDER}/bin/initialvaluepage.dll" OUTPUT_VARIABLE sections)
if(sections MATCHES "\\.debug_info" OR NOT sections MATCHES "\\.gnu_debuglink")
  message(FATAL_ERROR "the installed module keeps its debug information or has no debug link:\n${sections}")
endif()

execute_process(COMMAND ${PYTHON} ${ROOT}/tools/check-windows-folder "${FOLDER}"
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed folder is not complete (${status}):\n${err}")
endif()
file(REMOVE_RECURSE "${FOLDER}-without-gui")
file(COPY "${FOLDER}/" DESTINATION "${FOLDER}-without-gui")
file(REMOVE "${FOLDER}-without-gui/bin/Qt6Gui.dll")
execute_process(COMMAND ${PYTHON} ${ROOT}/tools/check-windows-folder "${FOLDER}-without-gui"
  RESULT_VARIABLE status ERROR_VARIABLE err)
file(REMOVE_RECURSE "${FOLDER}-without-gui")
if(NOT status EQUAL 1 OR NOT err MATCHES "bin/qv-dialog-host.exe needs qt6gui.dll")
  message(FATAL_ERROR "the check passed a folder without Qt6Gui.dll (${status}):\n${err}")
endif()
