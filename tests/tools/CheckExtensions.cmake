# The extension check: the source tree passes it, and a planted tree fails it
# with each use named, except the one in a backend that may have it.
#   CHECK     the check command
#   ROOT      the source tree
#   FIXTURE   the planted tree
execute_process(COMMAND ${CHECK} ${ROOT} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the source tree uses compiler extensions (${result}):\n${out}${err}")
endif()

execute_process(COMMAND ${CHECK} ${FIXTURE} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "the planted tree ended with ${result}, expected 1:\n${out}${err}")
endif()
foreach(expected "qv/Wide.h:2:" "dialog/Sum.cpp:2:")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check does not name ${expected}:\n${out}")
  endif()
endforeach()
foreach(unexpected "win32" "emulated")
  string(FIND "${out}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check names ${unexpected}:\n${out}")
  endif()
endforeach()
