# The check in Microsoft's mode, over a compile database of two planted files:
# it names the one that compiles for the Itanium ABI only, and passes the other.
# Without a database it stops with status 2.
#   CHECK     the check command
#   ROOT      the source tree
#   FIXTURE   the planted files
#   WORK      a folder for the database
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CHECK} ${WORK} 1 RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "without a database the check ended with ${result}:\n${out}${err}")
endif()

set(entries "")
foreach(name ItaniumPointer Portable)
  string(APPEND entries "{\n"
    "  \"directory\": \"${WORK}\",\n"
    "  \"command\": \"/usr/bin/x86_64-w64-mingw32-g++-posix -I${ROOT} -DNAME=\\\"${name}\\\" -O2 -std=c++17 -o ${name}.obj -c ${FIXTURE}/${name}.cpp\",\n"
    "  \"file\": \"${FIXTURE}/${name}.cpp\"\n"
    "},\n")
endforeach()
string(REGEX REPLACE ",\n$" "\n" entries "${entries}")
file(WRITE "${WORK}/compile_commands.json" "[\n${entries}]\n")

execute_process(COMMAND ${CHECK} ${WORK} 2 RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "the planted files: the check ended with ${result}, expected 1:\n${out}${err}")
endif()
foreach(expected "FAILED ${FIXTURE}/ItaniumPointer.cpp" "1 of 2 files")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check does not say \"${expected}\":\n${err}")
  endif()
endforeach()
string(FIND "${err}" "Portable.cpp" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check fails the portable file:\n${err}")
endif()
