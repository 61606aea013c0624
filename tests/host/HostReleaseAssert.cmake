# The demo host with a variable of type 12, for which the page has no pane,
# under each setting of ShowReleaseAsserts:
#   1     the box's caption and text appear on standard error
#   2     a row lands in the host's log below drive C:
#   none  nothing happens
#   HOST  the program; WORK a scratch folder; MODE 1, 2 or none
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(registry "")
if(NOT MODE STREQUAL "none")
  set(registry "${WORK}/settings.reg")
  file(WRITE "${registry}" "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Common\\ZEL Shared]\n"
    "\"ShowReleaseAsserts\"=dword:0000000${MODE}\n"
    "\"ReleaseAssertLogFileSize\"=dword:00000005\n")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "QV_PLATFORM_ROOT=${WORK}/C" "QV_PLATFORM_REGISTRY=${registry}"
          QT_QPA_PLATFORM=offscreen "${HOST}" --type 12 --apply
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "mode ${MODE}: status ${status}\n  stdout:\n${out}\n  stderr:\n${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the host failed\n${report}")
endif()

set(box "[Unexpected Program Condition!]\n"
  "An unexpected condition occurred. Contact Quorvane with this information.\n"
  "    Module: Z:\\")
set(site "    File: dialog/plugins/initialvalue/InitialValuePage\n"
  "    Line: 103\n\n"
  "    Message: Initial value page does not support current data type.\n")
string(CONCAT box ${box})
string(CONCAT site ${site})
string(FIND "${err}" "${box}" boxAt)
string(FIND "${err}" "${site}" siteAt)
set(log "${WORK}/C/ProgramData/Quorvane/ZEL/Error Logs/qv-dialog-host.html")

if(MODE STREQUAL "1")
  if(boxAt LESS 0 OR siteAt LESS boxAt)
    message(FATAL_ERROR "no message box on standard error\n${report}")
  endif()
  # Raised by the load; the store that follows does not raise it again.
  string(REGEX MATCHALL "\\[Unexpected Program Condition!\\]" boxes "${err}")
  list(LENGTH boxes count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${count} message boxes, expected one\n${report}")
  endif()
elseif(boxAt GREATER_EQUAL 0 OR siteAt GREATER_EQUAL 0)
  message(FATAL_ERROR "a message box in mode ${MODE}\n${report}")
endif()

if(MODE STREQUAL "2")
  if(NOT EXISTS "${log}")
    message(FATAL_ERROR "no log at ${log}\n${report}")
  endif()
  file(READ "${log}" page)
  string(LENGTH "${page}" length)
  math(EXPR expected "643 + 685 * 5")
  if(NOT length EQUAL expected
     OR NOT page MATCHES "^<!--1         -->\n<!--1         -->\n<!--5         -->\n"
     OR NOT page MATCHES "<td>Initial value page does not support current data type\\. *</td></tr>")
    message(FATAL_ERROR "the log does not hold the one event\n${page}")
  endif()
elseif(EXISTS "${WORK}/C/ProgramData/Quorvane/ZEL")
  message(FATAL_ERROR "a log in mode ${MODE}\n${report}")
endif()
