# Below the system's common application-data folder the maker's folder,
# "Quorvane", is the module's own (it makes it when missing): a link there is
# refused as a link at ZEL is, and nothing is made where it leads; without
# the link the module makes the whole way. The link is made here, on the
# host, where Wine makes none itself.
#   WRITER    the writer program (with EMULATOR, the program that runs it)
#   FOLDER    a scratch folder's host path
# The system's folder is C:\ProgramData: of the test's own drive on Linux, of
# the Wine prefix under Wine, where a maker's folder that an earlier program
# left is put aside for the run and back after it.
if(EMULATOR)
  set(appdata "$ENV{WINEPREFIX}/drive_c/ProgramData")
else()
  set(appdata "$ENV{QV_PLATFORM_ROOT}/ProgramData")
endif()
set(maker "${appdata}/Quorvane")
set(elsewhere "${FOLDER}/elsewhere")
set(kept "${FOLDER}/kept")
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${elsewhere}" "${appdata}")
if(EXISTS "${maker}" OR IS_SYMLINK "${maker}")
  file(RENAME "${maker}" "${kept}")
endif()

function(report message)
  execute_process(COMMAND ${EMULATOR} ${WRITER} assert - maker.exe "${message}"
                  RESULT_VARIABLE result ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    set(failure "the writer ended with ${result}\n${err}" PARENT_SCOPE)
  endif()
endfunction()

set(failure "")
file(CREATE_LINK "${elsewhere}" "${maker}" SYMBOLIC)
report("not there 0")
file(GLOB_RECURSE found LIST_DIRECTORIES true "${elsewhere}/*")
if(found)
  set(failure "made where the link leads: ${found}")
endif()
file(REMOVE "${maker}")
if(NOT failure)
  report("logged 0")
  execute_process(COMMAND ${EMULATOR} ${WRITER} check "Z:${maker}/ZEL/Error Logs/maker.html" 2 1
                          logged
                  RESULT_VARIABLE checked ERROR_VARIABLE why)
  if(NOT checked EQUAL 0)
    set(failure "the log below the maker's folder is not the log it should be:\n${why}")
  endif()
endif()
file(REMOVE_RECURSE "${maker}")
if(EXISTS "${kept}" OR IS_SYMLINK "${kept}")
  file(RENAME "${kept}" "${maker}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
if(failure)
  message(FATAL_ERROR "${failure}")
endif()
