# The module must export GetInterface and nothing else: on Linux its dynamic
# symbol table (nm), on Windows its export table (objdump), where the name
# must also be undecorated.
# Run as: cmake -DNM=<nm> -DOBJDUMP=<objdump> -DWINDOWS=<bool> -DMODULE=<file> -P ModuleExports.cmake
if(WINDOWS AND NOT OBJDUMP)
  message(FATAL_ERROR "no objdump to read the export table of ${MODULE}: install binutils "
                      "(binutils-mingw-w64-x86-64 for the cross build)")
elseif(NOT WINDOWS AND NOT NM)
  message(FATAL_ERROR "no nm to read the dynamic symbol table of ${MODULE}: install binutils")
endif()
if(WINDOWS)
  execute_process(COMMAND ${OBJDUMP} -p ${MODULE}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
else()
  execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "listing the exports of ${MODULE} failed: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(exports "")
if(WINDOWS)
  # The name pointer table: "\t[   0] +base[   1] 0000 GetInterface", up to
  # the next blank line.
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
      string(REGEX REPLACE "^\\+base\\[ *[0-9]+\\] +[0-9a-fA-F]+ " "" name "${CMAKE_MATCH_1}")
      list(APPEND exports "${name}")
    elseif(in_table)
      set(in_table FALSE)
    endif()
  endforeach()
  set(expected "GetInterface")
  if(NOT out MATCHES "There is an export table")
    message(FATAL_ERROR "${MODULE} has no export table")
  endif()
else()
  foreach(line IN LISTS lines)
    # "<address> <type> <name>"
    if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      message(FATAL_ERROR "unexpected nm line: ${line}")
    endif()
    list(APPEND exports "${CMAKE_MATCH_2}(${CMAKE_MATCH_1})")
  endforeach()
  set(expected "GetInterface(T)")
endif()
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports of ${MODULE}: ${exports}; expected ${expected} alone")
endif()
message(STATUS "exports: ${exports}")
