# The translations that ship beside the module and the demo host, in
# bin/translations: lrelease makes the .qm files of the kept catalogues (see
# QvCatalogues.cmake), and the Windows build adds Qt's own for the same
# languages, which Debian's are (a .qm file is the same on every platform).
# Each catalogue gets a test that it matches its sources.
include(${CMAKE_CURRENT_LIST_DIR}/QvCatalogues.cmake)

# Linguist's tools are the build machine's, of the Qt the page is built with
# (Debian's Qt 6 for the Windows cross build); on Windows itself, those beside
# the Qt in CMAKE_PREFIX_PATH.
set(qv_linguist_hint "qt6-l10n-tools")
if(QV_QT_MAJOR EQUAL 5)
  set(qv_linguist_hint "qttools5-dev-tools")
endif()
foreach(tool lupdate lrelease)
  string(TOUPPER "QV_${tool}" variable)
  if(CMAKE_HOST_WIN32)
    find_program(${variable} ${tool} DOC "Qt Linguist's ${tool}")
  else()
    find_program(${variable} ${tool} PATHS /usr/lib/qt${QV_QT_MAJOR}/bin
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "Qt Linguist's ${tool}")
  endif()
  if(NOT ${variable})
    message(FATAL_ERROR "No ${tool} of Qt ${QV_QT_MAJOR}: install ${qv_linguist_hint}")
  endif()
endforeach()

set(qv_translations_dir ${CMAKE_BINARY_DIR}/bin/translations)
set(qv_qm_files "")
set(qv_languages "")
foreach(stem IN LISTS QV_CATALOGUES)
  qv_catalogue_files(files ${stem})
  foreach(ts IN LISTS files)
    get_filename_component(name "${ts}" NAME_WE)
    string(REGEX REPLACE "^.*_" "" language "${name}")
    list(APPEND qv_languages ${language})
    set(qm ${qv_translations_dir}/${name}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${qv_translations_dir}
      COMMAND ${QV_LRELEASE} -silent ${ts} -qm ${qm}
      DEPENDS ${ts} VERBATIM)
    list(APPEND qv_qm_files ${qm})
  endforeach()
  if(BUILD_TESTING)
    add_test(NAME qv_catalogue_${stem}
      COMMAND ${CMAKE_COMMAND} -DLUPDATE=${QV_LUPDATE} -DMODE=check -DCATALOGUE=${stem}
              -DWORK=${CMAKE_BINARY_DIR}/catalogues/${stem}
              -P ${CMAKE_CURRENT_LIST_DIR}/QvCatalogues.cmake)
  endif()
endforeach()
list(REMOVE_DUPLICATES qv_languages)

# On Linux the demo host takes Qt's from Debian's packages; a Windows
# installation carries its own, Debian's for the cross build.
if(WIN32)
  set(qv_qt_translations /usr/share/qt6/translations)
  if(CMAKE_HOST_WIN32)
    get_filename_component(qv_qt_translations "${QV_LRELEASE}/../../translations" ABSOLUTE)
  endif()
  foreach(language IN LISTS qv_languages)
    set(qt_qm ${qv_qt_translations}/qtbase_${language}.qm)
    if(NOT EXISTS ${qt_qm})
      message(FATAL_ERROR "No ${qt_qm}: install qt6-translations-l10n")
    endif()
    add_custom_command(OUTPUT ${qv_translations_dir}/qtbase_${language}.qm
      COMMAND ${CMAKE_COMMAND} -E make_directory ${qv_translations_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${qt_qm} ${qv_translations_dir}/
      DEPENDS ${qt_qm} VERBATIM)
    list(APPEND qv_qm_files ${qv_translations_dir}/qtbase_${language}.qm)
  endforeach()
endif()

add_custom_target(qv_translations ALL DEPENDS ${qv_qm_files})
