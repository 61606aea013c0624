# The module's dynamic symbol table must define GetInterface and nothing else.
# Run as: cmake -DNM=<nm> -DMODULE=<file> -P ModuleExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(exports "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    message(FATAL_ERROR "unexpected nm line: ${line}")
  endif()
  list(APPEND exports "${CMAKE_MATCH_2}(${CMAKE_MATCH_1})")
endforeach()
if(NOT exports STREQUAL "GetInterface(T)")
  message(FATAL_ERROR "exports of ${MODULE}: ${exports}; expected GetInterface alone, in text")
endif()
message(STATUS "exports: ${exports}")
