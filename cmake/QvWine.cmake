# Wine, which runs the Windows build's test programs: the 64-bit loader and its
# server, the session all test programs share, and the environment names Wine
# hands on.
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # Windows test programs run under the 64-bit Wine loader. Debian keeps it out of PATH,
  # so ask the package where it put it.
  if(NOT QV_WINE64)
    execute_process(COMMAND dpkg -L wine64 OUTPUT_VARIABLE qv_wine_files ERROR_QUIET
                    RESULT_VARIABLE qv_dpkg_result)
    set(qv_wine_hints "")
    if(qv_dpkg_result EQUAL 0)
      string(REGEX MATCHALL "[^\n]*/wine64\n" qv_wine_loaders "${qv_wine_files}\n")
      foreach(loader IN LISTS qv_wine_loaders)
        string(STRIP "${loader}" loader)
        get_filename_component(dir "${loader}" DIRECTORY)
        list(APPEND qv_wine_hints "${dir}")
      endforeach()
    endif()
    find_program(QV_WINE64 NAMES wine64 HINTS ${qv_wine_hints} PATHS /usr/lib/wine /usr/lib64/wine
                 DOC "The 64-bit Wine loader that runs the tests")
  endif()
  if(NOT QV_WINESERVER)
    get_filename_component(qv_wine_dir "${QV_WINE64}" DIRECTORY)
    # The server that belongs to the loader comes first.
    find_program(QV_WINESERVER NAMES wineserver64 wineserver HINTS "${qv_wine_dir}"
                 DOC "The Wine server the test run waits for")
  endif()
  if(QV_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QV_WINE64}")
  endif()
endif()

# Under Wine all test programs share one prefix in the build tree. A fixture
# starts the Wine session before the first test, creating the prefix the first
# time (so that no test pays for, or times out on, its creation), and last ends
# it and waits for the Wine server, so that the run leaves no process behind.
if(BUILD_TESTING AND CMAKE_CROSSCOMPILING)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "No emulator to run the test programs: install wine64 or set QV_WINE64")
  endif()
  # Wine takes the user's locale and the ANSI code page from the Unix locale;
  # C gives the en-US conventions and code page 1252 that the tests expect on
  # any developer's machine, UTF-8 keeps every file name representable.
  set(QV_WINE_ENVIRONMENT
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
    "LC_ALL=C.UTF-8"
    # Test programs find Qt's DLLs, copied beside the demo host, on the path.
    "WINEPATH=Z:${CMAKE_BINARY_DIR}/bin")
  set(qv_wine_tools ${CMAKE_CROSSCOMPILING_EMULATOR} ${QV_WINESERVER})
  set(QV_WINE_SESSION ${CMAKE_CURRENT_LIST_DIR}/wine-session)
  add_test(NAME qv_wine_prefix COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-session start
                                       ${qv_wine_tools} ${CMAKE_BINARY_DIR}/wineboot.log)
  set_tests_properties(qv_wine_prefix PROPERTIES FIXTURES_SETUP qv_wine TIMEOUT 600
    ENVIRONMENT "${QV_WINE_ENVIRONMENT}")
  add_test(NAME qv_wine_server_exit COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-session stop
                                            ${qv_wine_tools})
  set_tests_properties(qv_wine_server_exit PROPERTIES FIXTURES_CLEANUP qv_wine TIMEOUT 120
    ENVIRONMENT "${QV_WINE_ENVIRONMENT}")
endif()

# qv_wine_locale(TEST VAR=value...)
#   Wine keeps the user's locale settings in the prefix's registry, and a
#   program that starts in another locale than the one before it rewrites
#   them for every program of the prefix: one running meanwhile reads that
#   locale's date and number formats. Under Wine a test whose settings give
#   LC_ALL another locale than the tests' own runs in a prefix of that
#   locale, with a session of its own, which the tests of that locale share.
#   Elsewhere it does nothing.
function(qv_wine_locale test)
  if(NOT (CMAKE_CROSSCOMPILING AND WIN32))
    return()
  endif()
  set(locale "")
  foreach(setting IN LISTS ARGN)
    if(setting MATCHES "^LC_ALL=(.*)$")
      set(locale "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(locale STREQUAL "" OR locale STREQUAL "C.UTF-8")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${locale}" tag)
  set(prefix ${CMAKE_BINARY_DIR}/wineprefix-${tag})
  get_property(made GLOBAL PROPERTY QV_WINE_LOCALES)
  if(NOT tag IN_LIST made)
    set_property(GLOBAL APPEND PROPERTY QV_WINE_LOCALES ${tag})
    set(environment ${QV_WINE_ENVIRONMENT})
    list(TRANSFORM environment REPLACE "^WINEPREFIX=.*" "WINEPREFIX=${prefix}")
    list(TRANSFORM environment REPLACE "^LC_ALL=.*" "LC_ALL=${locale}")
    add_test(NAME qv_wine_prefix_${tag} COMMAND ${QV_WINE_SESSION} start ${qv_wine_tools}
                                                ${CMAKE_BINARY_DIR}/wineboot-${tag}.log)
    set_tests_properties(qv_wine_prefix_${tag} PROPERTIES FIXTURES_SETUP qv_wine_${tag}
      TIMEOUT 600 ENVIRONMENT "${environment}")
    add_test(NAME qv_wine_server_exit_${tag} COMMAND ${QV_WINE_SESSION} stop ${qv_wine_tools})
    set_tests_properties(qv_wine_server_exit_${tag} PROPERTIES FIXTURES_CLEANUP qv_wine_${tag}
      TIMEOUT 120 ENVIRONMENT "${environment}")
  endif()
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "WINEPREFIX=set:${prefix}")
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED qv_wine_${tag})
endfunction()

# qv_wine_names(LIST_VARIABLE)
#   Under Wine, renames the VAR=value items of the list whose variable begins
#   with QT_ to WINEQT_..., which Wine hands on as QT_...; elsewhere leaves it.
function(qv_wine_names list)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    list(TRANSFORM ${list} REPLACE "^QT_" "WINEQT_")
    set(${list} ${${list}} PARENT_SCOPE)
  endif()
endfunction()
