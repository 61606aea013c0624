# The extension check: the source tree passes it, and a planted tree fails it
# with each use named, except those in a backend that may have them and in the
# checks' own planted trees. The planted tree has one extension per file, each
# in another of the folders searched, so that every pattern and every folder
# of the check is needed.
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
# Each file with the extension it holds.
foreach(expected
    "qv/Wide.h:2:typedef __int128 Wide"
    "platform/win32/Signed.cpp:2:typedef __int128_t Wide"
    "platform/Seam.h:2:typedef __uint128_t Wide"
    "tests/Quiet.cpp:2:__extension__"
    "dialog/Sum.cpp:2:    return __builtin_add_overflow"
    "host/Export.cpp:2:extern \"C\" __attribute__")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check does not name ${expected}:\n${out}")
  endif()
endforeach()
foreach(unexpected "Portable.cpp" "emulated" "tests/tools/data")
  string(FIND "${out}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check names ${unexpected}:\n${out}")
  endif()
endforeach()

# A tree without any of the folders is no tree to check.
execute_process(COMMAND ${CHECK} ${FIXTURE}/dialog RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "a tree without the folders ended with ${result}, expected 2:\n${out}${err}")
endif()
