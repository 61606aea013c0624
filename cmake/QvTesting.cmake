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

# Test executables: one CTest test per executable, so that the Windows build
# starts Wine once per executable rather than once per test case.
if(BUILD_TESTING)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest as sources for other targets.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Newer sources name their targets GTest:: themselves.
    foreach(lib gtest gtest_main gmock)
      if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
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
  add_test(NAME qv_wine_prefix COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-session start
                                       ${qv_wine_tools} ${CMAKE_BINARY_DIR}/wineboot.log)
  set_tests_properties(qv_wine_prefix PROPERTIES FIXTURES_SETUP qv_wine TIMEOUT 600
    ENVIRONMENT "${QV_WINE_ENVIRONMENT}")
  add_test(NAME qv_wine_server_exit COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-session stop
                                            ${qv_wine_tools})
  set_tests_properties(qv_wine_server_exit PROPERTIES FIXTURES_CLEANUP qv_wine TIMEOUT 120
    ENVIRONMENT "${QV_WINE_ENVIRONMENT}")
endif()

# Sanitizer builds: leaks are errors, and the emulated task allocator must be
# able to report a refused request as null, as the real one does, instead of
# the sanitizer ending the process. The only place the sanitizers' options are
# given: every test gets them through qv_test_environment, whichever way ctest
# is run.
set(QV_TEST_ENVIRONMENT "")
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  list(APPEND QV_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
  list(APPEND QV_TEST_ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1")
endif()

# qv_add_test(NAME SOURCES... [LIBS ...] [LABELS ...] [MODULE target]
#             [ENVIRONMENT VAR=value...] [LINUX_ONLY])
#   LINUX_ONLY marks tests that use the emulated platform's hooks.
#   MODULE names the page module the test loads at run time: it is built
#   first, and its path is the definition QV_PAGE_MODULE_PATH.
#   ENVIRONMENT is set in the test's environment after what every test gets
#   (so QV_PLATFORM_REGISTRY can name a seed file); under Wine, variables
#   that begin with QT_ are given with the WINE prefix, the only way Wine
#   hands them to a Windows program.
#   LABELS become the test's CTest labels; for each label L the target
#   qv_tests_L builds every test program that carries it, so that a preset can
#   build and run one group alone (the tsan preset: label concurrency, for
#   programs that run code from several threads).
function(qv_add_test name)
  cmake_parse_arguments(T "LINUX_ONLY" "MODULE" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(T_LINUX_ONLY AND WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main qv_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(MINGW)
    target_link_options(${name} PRIVATE -static)
  endif()
  if(T_MODULE)
    target_compile_definitions(${name} PRIVATE QV_PAGE_MODULE_PATH="$<TARGET_FILE:${T_MODULE}>")
    add_dependencies(${name} ${T_MODULE})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  qv_test_environment(${name})
  if(T_ENVIRONMENT)
    qv_wine_names(T_ENVIRONMENT)
    qv_environment_changes(changes ${T_ENVIRONMENT})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${changes}")
  endif()
  foreach(label IN LISTS T_LABELS)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${label})
    if(NOT TARGET qv_tests_${label})
      add_custom_target(qv_tests_${label})
    endif()
    add_dependencies(qv_tests_${label} ${name})
  endforeach()
endfunction()

# qv_test_environment(TEST...)
#   Gives tests made with a plain add_test what qv_add_test gives its own: the
#   sanitizer options; on Linux a drive C: of the test's own in the build tree,
#   so that test programs running side by side, or in other build folders, do
#   not meet in it; under Wine the shared prefix and its fixture. Adds to the
#   tests' environment rather than replacing it.
function(qv_test_environment)
  foreach(test IN LISTS ARGN)
    set(own "")
    if(NOT CMAKE_CROSSCOMPILING)
      set(own "QV_PLATFORM_ROOT=${CMAKE_BINARY_DIR}/platform-root/${test}")
    endif()
    qv_environment_changes(changes ${QV_TEST_ENVIRONMENT} ${QV_WINE_ENVIRONMENT} ${own})
    if(NOT CMAKE_CROSSCOMPILING)
      # A developer's own registry file must not seed the tests; tests that want
      # one set it after this (qv_add_test's ENVIRONMENT).
      list(APPEND changes "QV_PLATFORM_REGISTRY=unset:")
    endif()
    if(changes)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${changes}")
    endif()
    if(CMAKE_CROSSCOMPILING)
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED qv_wine)
    endif()
  endforeach()
endfunction()

# qv_environment_changes(OUT_VARIABLE VAR=value...)
#   The settings as ENVIRONMENT_MODIFICATION items that set each variable.
function(qv_environment_changes out)
  set(changes "")
  foreach(setting IN LISTS ARGN)
    string(FIND "${setting}" "=" at)
    string(SUBSTRING "${setting}" 0 ${at} variable)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${setting}" ${at} -1 value)
    list(APPEND changes "${variable}=set:${value}")
  endforeach()
  set(${out} "${changes}" PARENT_SCOPE)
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
