# Test executables: one CTest test per executable, so that the Windows build
# starts Wine once per executable rather than once per test case.

# qv_add_test(NAME SOURCES... [LIBS ...] [LABELS ...] [MODULE target]
#             [ENVIRONMENT VAR=value...] [LINUX_ONLY] [MACHINE_SETTINGS])
#   LINUX_ONLY marks tests that use the emulated platform's hooks.
#   MACHINE_SETTINGS marks tests that use the machine's release-assertion
#   settings or its common application-data folder (qv_machine_settings).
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
  cmake_parse_arguments(T "LINUX_ONLY;MACHINE_SETTINGS" "MODULE" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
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
  if(T_MACHINE_SETTINGS)
    qv_machine_settings(${name})
  endif()
  if(T_ENVIRONMENT)
    qv_wine_names(T_ENVIRONMENT)
    qv_environment_changes(changes ${T_ENVIRONMENT})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${changes}")
    qv_wine_locale(${name} ${T_ENVIRONMENT})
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

# qv_machine_settings(TEST...)
#   Marks tests that set, or act on, what every program of the machine shares:
#   the installer's setting of the common application-data folder and the
#   release-assertion settings (HKEY_LOCAL_MACHINE\Software\Quorvane\Common),
#   and the system's common application-data folder. A Windows machine, and so
#   the one Wine prefix of the tests, has one registry and one drive C: for all
#   of them: such tests run one at a time, beside every other test. On Linux
#   each program has a registry and a drive C: of its own, and they run freely.
function(qv_machine_settings)
  if(WIN32)
    set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK qv_machine_settings)
  endif()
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
