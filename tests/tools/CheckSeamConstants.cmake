# The seam's constants against the list of the Win32 backend's check: the
# source tree passes, and a planted seam fails with each difference named and
# nothing else (the forms the check reads, comments and functions, pass).
#   CHECK     the check command
#   ROOT      the source tree
#   FIXTURE   the planted tree
execute_process(COMMAND ${CHECK} ${ROOT} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the seam's constants and its check differ (${result}):\n${out}${err}")
endif()

execute_process(COMMAND ${CHECK} ${FIXTURE} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "the planted seam ended with ${result}, expected 1:\n${out}${err}")
endif()
set(expected
  "platform/Planted.h:7: FORGOTTEN is not checked in platform/win32/SeamCheck.cpp"
  "platform/Planted.h:8: FORGOTTEN_HANDLE is not checked"
  "platform/Planted.h:9: a declaration the check cannot read: #define AS_A_MACRO"
  "platform/Planted.h:10: a declaration the check cannot read: enum"
  "platform/Planted.h:11: a declaration the check cannot read: constexpr DWORD FIRST = 4, SECOND"
  "platform/Planted.h:12: a declaration the check cannot read: constexpr DWORD BROKEN ="
  "platform/Planted.h:14: LISTED is declared twice (also at platform/Listed.h:8)"
  "platform/win32/SeamCheck.cpp:5: GONE is checked but no seam header declares it"
  "platform/win32/SeamCheck.cpp:6: CAST is listed twice (also on line 4)")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check does not say \"${line}\":\n${out}")
  endif()
endforeach()
# One line for each difference, no more.
string(REGEX MATCHALL "check-seam-constants: " said "${out}")
list(LENGTH said count)
list(LENGTH expected wanted)
if(NOT count EQUAL wanted)
  message(FATAL_ERROR "the check says ${count} things, expected ${wanted}:\n${out}")
endif()

execute_process(COMMAND ${CHECK} ${FIXTURE}/platform RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "a tree without a seam ended with ${result}, expected 2:\n${out}${err}")
endif()
