# The program as a user meets it: a ring of 5 rows written 7 times, with
# HTML's characters in the descriptions, read back as JSON lines; the check's
# statuses for a log, a damaged log and a text file; --help.
#   READER, WRITER  the programs (with EMULATOR, the program that runs them)
#   FOLDER          a scratch folder's host path
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
set(log "${FOLDER}/ring.html")
execute_process(COMMAND ${EMULATOR} ${WRITER} append "Z:${log}" 5 7 "<a & \"b\">"
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "no log: ${made}")
endif()
execute_process(COMMAND ${EMULATOR} ${READER} --json "Z:${log}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
string(REGEX MATCHALL "\"description\":\"[^\n]*\",\"newest\":(true|false)}\n" found "${out}")
set(expected "")
foreach(i RANGE 2 6)
  set(newest false)
  if(i EQUAL 6)
    set(newest true)
  endif()
  list(APPEND expected "\"description\":\"<a & \\\"b\\\"> ${i}\",\"newest\":${newest}}\n")
endforeach()
if(NOT status EQUAL 0 OR NOT found STREQUAL expected)
  message(FATAL_ERROR "--json gave ${status}:\n${out}${err}")
endif()

file(COPY_FILE "${log}" "${FOLDER}/damaged.html")
file(READ "${FOLDER}/damaged.html" text)
# A fixed text of every row broken, the length kept.
string(REPLACE "align=center>1000" "align=centerX1000" text "${text}")
file(WRITE "${FOLDER}/damaged.html" "${text}")
file(WRITE "${FOLDER}/notes.txt" "not a log\n")
foreach(case "ring.html;0" "damaged.html;1" "notes.txt;2" "missing.html;2")
  list(GET case 0 name)
  list(GET case 1 want)
  execute_process(COMMAND ${EMULATOR} ${READER} --check "Z:${FOLDER}/${name}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL want)
    message(FATAL_ERROR "--check ${name} gave ${status}, not ${want}:\n${out}${err}")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${READER} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
foreach(word --json --check --follow "--last N" --list "Exit status:" "  2  ")
  string(FIND "${help}" "${word}" at)
  if(NOT status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "--help (${status}) lacks ${word}:\n${help}")
  endif()
endforeach()
file(REMOVE_RECURSE "${FOLDER}")
