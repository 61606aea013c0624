# qv_debug_info_file(TARGET)
#   MinGW-w64 builds: after each link, the target's debug information is
#   copied into <file>.debug beside it (objcopy --only-keep-debug), from which
#   the installed, stripped copy is debugged (cmake/QvWindowsInstall.cmake).
function(qv_debug_info_file target)
  if(NOT MINGW)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}>
            $<TARGET_FILE:${target}>.debug
    VERBATIM)
endfunction()
