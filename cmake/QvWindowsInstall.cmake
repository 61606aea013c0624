# What `cmake --install` of the MinGW-w64 build puts into its prefix: a folder
# that runs alone on Windows, laid out as the build folder is (bin/ with the
# module, the demo host, Qt's DLLs, qt.conf and translations/; plugins/ with
# the windows and offscreen platforms and the Windows style; lib/fonts/ for
# the offscreen platform), and licenses/ with the texts of everything that
# ships. Nothing the tests alone need (Qt6Test.dll, the minimal platform, test
# programs) goes in.
#
# Debug information stays out of the shipped files: each of our binaries
# has <file>.debug beside it in the build folder (cmake/QvDebugInfo.cmake),
# the installed copy is stripped and names it by a debug link, and the
# component "debug" installs the .debug files into debug/ of a prefix of
# their own (cmake --install ... --component debug --prefix DIR).
foreach(target initialvaluepage qv-dialog-host)
  install(FILES $<TARGET_FILE:${target}>.debug DESTINATION debug COMPONENT debug
          EXCLUDE_FROM_ALL)
endforeach()
install(TARGETS initialvaluepage LIBRARY DESTINATION bin COMPONENT runtime)
install(TARGETS qv-dialog-host RUNTIME DESTINATION bin COMPONENT runtime)
foreach(target initialvaluepage qv-dialog-host)
  install(CODE "
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${target}>\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all
                            \"--add-gnu-debuglink=$<TARGET_FILE:${target}>.debug\" \"\${installed}\"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"cannot strip \${installed}\")
    endif()" COMPONENT runtime)
endforeach()

foreach(library Core Gui Widgets)
  install(FILES "${QV_QT_PREFIX}/bin/Qt6${library}.dll" DESTINATION bin COMPONENT runtime)
endforeach()
install(FILES "${CMAKE_BINARY_DIR}/bin/qt.conf" DESTINATION bin COMPONENT runtime)
install(DIRECTORY "${CMAKE_BINARY_DIR}/bin/translations/" DESTINATION bin/translations
        COMPONENT runtime FILES_MATCHING PATTERN "*.qm")
install(FILES "${QV_QT_PREFIX}/plugins/platforms/qwindows.dll"
              "${QV_QT_PREFIX}/plugins/platforms/qoffscreen.dll"
        DESTINATION plugins/platforms COMPONENT runtime)
install(DIRECTORY "${QV_QT_PREFIX}/plugins/styles/" DESTINATION plugins/styles
        COMPONENT runtime FILES_MATCHING PATTERN "*.dll")
install(DIRECTORY "${QV_QT_PREFIX}/lib/fonts/" DESTINATION lib/fonts COMPONENT runtime)

# The licences, from the Debian packages that the shipped files are built
# from, with Windows line ends: Qt's licences and its copyright file (Qt's
# own notices and those of the third-party code it bundles), the MinGW-w64
# runtime and GCC's runtime libraries compiled into every binary (with the
# GCC Runtime Library Exception), and the fonts.
set(qv_licenses_dir "${CMAKE_BINARY_DIR}/licenses")
set(qv_license_sources
  "Qt-LGPL-3.0.txt=/usr/share/common-licenses/LGPL-3"
  "Qt-GPL-3.0.txt=/usr/share/common-licenses/GPL-3"
  "Qt-notices.txt=/usr/share/doc/libqt6core6/copyright"
  "MinGW-w64-runtime.txt=/usr/share/doc/mingw-w64-x86-64-dev/copyright"
  "GCC-runtime-library-exception.txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
  "DejaVu-fonts.txt=/usr/share/doc/fonts-dejavu-core/copyright"
  "README.txt=${CMAKE_CURRENT_LIST_DIR}/licenses-README.txt")
file(REMOVE_RECURSE "${qv_licenses_dir}")
foreach(entry IN LISTS qv_license_sources)
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" source "${entry}")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "No ${source} for licenses/${name}: install the Windows build's packages (tools/test-all windows)")
  endif()
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${qv_licenses_dir}/${name}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endforeach()
install(DIRECTORY "${qv_licenses_dir}/" DESTINATION licenses COMPONENT runtime)
