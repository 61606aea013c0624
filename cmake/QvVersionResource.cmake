# qv_version_resource(TARGET DESCRIPTION text [MANIFEST file])
#   Gives a Windows program or DLL its version resource, made from
#   VersionInfo.rc.in: file and product version from the project's version,
#   the description, product, company, copyright, original file name and
#   language (US English, Unicode), the file type from the target's type.
#   MANIFEST embeds an application manifest as the program's resource 1.
#   Does nothing outside Windows.
set(QV_PRODUCT_NAME "Initial Value page")
set(QV_COMPANY_NAME "Quorvane")
set(QV_COPYRIGHT "Copyright (C) 2026 Quorvane")
function(qv_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(V "" "DESCRIPTION;MANIFEST" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QV_FILE_TYPE VFT_APP)
  else()
    set(QV_FILE_TYPE VFT_DLL)
  endif()
  set(QV_FILE_DESCRIPTION "${V_DESCRIPTION}")
  set(QV_MANIFEST_LINE "")
  if(V_MANIFEST)
    if(MSVC)
      # The linker embeds a manifest of its own; it merges the one given.
      target_sources(${target} PRIVATE ${V_MANIFEST})
    else()
      set(QV_MANIFEST_LINE "1 24 \"${V_MANIFEST}\"")
    endif()
  endif()
  set(QV_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(QV_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
  # The file name the target is built under, known only at generation.
  set(QV_ORIGINAL_FILENAME "$<TARGET_FILE_NAME:${target}>")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in "${rc}.in" @ONLY)
  file(GENERATE OUTPUT "${rc}" INPUT "${rc}.in")
  target_sources(${target} PRIVATE "${rc}")
  if(V_MANIFEST)
    set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS ${V_MANIFEST})
  endif()
endfunction()
