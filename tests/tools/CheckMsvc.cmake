# The check in Microsoft's mode, over a compile database of planted files: it
# names the one that compiles for the Itanium ABI only and each one that warns
# as the msvc preset does (one warning a file, so that each flag is needed),
# with the warning, and passes the portable one. Without a database it stops
# with status 2.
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

# Each planted file that fails, with what it must be named for.
set(failing
  "ItaniumPointer|\"two words\""
  "ShadowedByParameter|-Wshadow-field-in-constructor"
  "ShadowedField|-Wshadow-field"
  "ShadowedLocal|-Wshadow"
  "UnusedVariable|-Wunused-variable"
  "UnusedParameter|-Wunused-parameter")
set(names Portable)
foreach(entry IN LISTS failing)
  string(REGEX REPLACE "\\|.*" "" name "${entry}")
  list(APPEND names ${name})
endforeach()
list(LENGTH names total)

set(entries "")
foreach(name IN LISTS names)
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
math(EXPR failures "${total} - 1")
string(FIND "${err}" "${failures} of ${total} files" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check does not say \"${failures} of ${total} files\":\n${err}")
endif()
foreach(entry IN LISTS failing)
  string(REGEX REPLACE "\\|.*" "" name "${entry}")
  string(REGEX REPLACE "^[^|]*\\|" "" reason "${entry}")
  foreach(expected "FAILED ${FIXTURE}/${name}.cpp" "${name}.cpp")
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the check does not say \"${expected}\":\n${err}")
    endif()
  endforeach()
  # The file's own diagnostic names the reason.
  string(REGEX MATCH "${name}\\.cpp:[0-9]+:[0-9]+: error: [^\n]*" diagnostic "${err}")
  string(FIND "${diagnostic}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}.cpp fails without \"${reason}\": ${diagnostic}\n${err}")
  endif()
endforeach()
string(FIND "${err}" "Portable.cpp" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check fails the portable file:\n${err}")
endif()
