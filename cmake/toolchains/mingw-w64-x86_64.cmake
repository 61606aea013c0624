# Cross build for Windows x86-64 with MinGW-w64 (posix threads), tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime libraries (libgcc, libstdc++, winpthread) go into each binary, so
# that neither the host nor Wine has to find a MinGW DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run under the 64-bit Wine loader. Debian keeps it out of PATH,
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
