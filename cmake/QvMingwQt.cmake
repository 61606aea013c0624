# Qt for the MinGW-w64 cross build: the one tools/build-qt-mingw builds and
# caches, or the prefix given as QV_QT_PREFIX. Without it configuring fails in
# one line: a Windows build without the page must say so (QV_BUILD_PAGE=OFF),
# so that a Qt that could not be built never passes for a smaller suite.
if(NOT QV_QT_PREFIX)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/build-qt-mingw --prefix
    OUTPUT_VARIABLE QV_QT_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE qv_qt_result)
  if(NOT qv_qt_result EQUAL 0)
    set(QV_QT_PREFIX "")
  endif()
endif()
if(NOT QV_QT_PREFIX OR NOT EXISTS "${QV_QT_PREFIX}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "No Qt 6 for MinGW-w64 (run tools/build-qt-mingw, set QV_QT_PREFIX, or configure with -DQV_BUILD_PAGE=OFF to leave the page, the demo host and their tests out)")
endif()
set(QV_QT_MAJOR 6)
# A Qt built anew (another toolchain or script) has another prefix: forget
# where the last configure found the old one.
string(FIND "${Qt6_DIR}" "${QV_QT_PREFIX}/" qv_qt_at)
if(Qt6_DIR AND NOT qv_qt_at EQUAL 0)
  get_cmake_property(qv_cache_variables CACHE_VARIABLES)
  foreach(variable IN LISTS qv_cache_variables)
    if(variable MATCHES "^Qt6.*_DIR$")
      unset(${variable} CACHE)
    endif()
  endforeach()
endif()
# The toolchain looks for packages below the MinGW root only; Qt's own tools
# (moc, uic, rcc) are the build machine's, of the same version.
list(APPEND CMAKE_FIND_ROOT_PATH "${QV_QT_PREFIX}")
set(QT_HOST_PATH /usr)
execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH
  OUTPUT_VARIABLE qv_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT qv_multiarch)
  set(qv_multiarch x86_64-linux-gnu)
endif()
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${qv_multiarch}/cmake)
message(STATUS "Qt for MinGW-w64: ${QV_QT_PREFIX}")

# The build folder is a Windows installation of its own, laid out as Qt's
# prefix: Qt's DLLs in bin/ beside the demo host and the module, plug-ins in
# plugins/, the offscreen platform's fonts in lib/fonts. Qt finds them from its
# DLLs' folder for the test programs; a program beside the DLLs would take its
# own folder for the prefix, so bin/qt.conf names the parent.
file(WRITE "${CMAKE_BINARY_DIR}/bin/qt.conf" "[Paths]\nPrefix = ..\n")
set(qv_qt_runtime_commands "")
foreach(library Core Gui Widgets Test)
  list(APPEND qv_qt_runtime_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
       "${QV_QT_PREFIX}/bin/Qt6${library}.dll" "${CMAKE_BINARY_DIR}/bin/")
endforeach()
foreach(folder plugins/platforms plugins/styles lib/fonts)
  list(APPEND qv_qt_runtime_commands COMMAND ${CMAKE_COMMAND} -E copy_directory
       "${QV_QT_PREFIX}/${folder}" "${CMAKE_BINARY_DIR}/${folder}")
endforeach()
# The module and the demo host depend on it (their CMakeLists), so building
# either one alone brings what it needs to start.
add_custom_target(qv_qt_runtime ALL ${qv_qt_runtime_commands}
  COMMENT "Copying Qt's DLLs, plug-ins and fonts into the build folder")
