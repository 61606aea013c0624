# The translation catalogues kept in the tree, and what lupdate reads for each:
# the page's texts (every source of the page) and the demo host's (its
# sources, and the type names it shows, marked in the page's table of data types).
#
# In script mode it updates or checks them:
#   cmake -DLUPDATE=<lupdate> -DMODE=update -P cmake/QvCatalogues.cmake
#     lupdate into the kept catalogues: new texts come in unfinished, texts
#     that are gone leave.
#   cmake -DLUPDATE=<lupdate> -DMODE=check -DCATALOGUE=<stem> -DWORK=<folder> -P ...
#     lupdate into a copy; fails when a text of the sources is missing from
#     the kept catalogue or sits in another context there, when the catalogue
#     holds a text the sources no longer have, or when a translation is
#     missing or unfinished.
get_filename_component(qv_source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

set(QV_CATALOGUES initialvaluepage qv-dialog-host)
set(QV_CATALOGUE_initialvaluepage_DIR dialog/plugins/initialvalue/translations)
set(QV_CATALOGUE_initialvaluepage_SOURCES dialog/plugins/initialvalue)
set(QV_CATALOGUE_initialvaluepage_OPTIONS "")
set(QV_CATALOGUE_qv-dialog-host_DIR host/translations)
set(QV_CATALOGUE_qv-dialog-host_SOURCES host dialog/plugins/initialvalue/DataTypes.h)
set(QV_CATALOGUE_qv-dialog-host_OPTIONS -tr-function-alias QT_TRANSLATE_NOOP+=QV_HOST_TRANSLATE_NOOP)

# qv_catalogue_files(OUT stem): the kept .ts files of a catalogue, one a language.
function(qv_catalogue_files out stem)
  file(GLOB files "${qv_source_root}/${QV_CATALOGUE_${stem}_DIR}/${stem}_*.ts")
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# qv_catalogue_lupdate(stem ts-file...): extracts the catalogue's texts into
# the files. The include root lets lupdate see the classes' namespaces; without
# it a class's texts would land in a context without them.
function(qv_catalogue_lupdate stem)
  set(sources "")
  foreach(source IN LISTS QV_CATALOGUE_${stem}_SOURCES)
    list(APPEND sources "${qv_source_root}/${source}")
  endforeach()
  execute_process(
    COMMAND "${LUPDATE}" -silent -no-obsolete -locations none -I "${qv_source_root}"
            ${QV_CATALOGUE_${stem}_OPTIONS} ${sources} -ts ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "lupdate failed for ${stem} (status ${status}):\n${out}${err}")
  endif()
endfunction()

# qv_catalogue_read(file MESSAGES PROBLEMS): the context and source of each
# message ("context | source"), and each message whose translation is missing.
function(qv_catalogue_read file messages_out problems_out)
  file(STRINGS "${file}" lines ENCODING UTF-8)
  set(context "")
  set(source "")
  set(messages "")
  set(problems "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *<name>(.*)</name>$")
      set(context "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *<source>(.*)</source>$")
      set(source "${CMAKE_MATCH_1}")
      list(APPEND messages "${context} | ${source}")
    elseif(line MATCHES "^ *<translation")
      if(NOT line MATCHES "^ *<translation>[^<]+</translation>$")
        list(APPEND problems "${context} | ${source}: ${line}")
      endif()
    endif()
  endforeach()
  set(${messages_out} "${messages}" PARENT_SCOPE)
  set(${problems_out} "${problems}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

if(MODE STREQUAL "update")
  foreach(stem IN LISTS QV_CATALOGUES)
    qv_catalogue_files(files ${stem})
    qv_catalogue_lupdate(${stem} ${files})
    foreach(file IN LISTS files)
      qv_catalogue_read("${file}" messages problems)
      list(LENGTH messages count)
      list(LENGTH problems open)
      message(STATUS "${file}: ${count} texts, ${open} to translate")
    endforeach()
  endforeach()
elseif(MODE STREQUAL "check")
  qv_catalogue_files(files ${CATALOGUE})
  if(NOT files)
    message(FATAL_ERROR "no catalogue ${CATALOGUE} in ${QV_CATALOGUE_${CATALOGUE}_DIR}")
  endif()
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  set(report "")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    file(COPY "${file}" DESTINATION "${WORK}")
    qv_catalogue_lupdate(${CATALOGUE} "${WORK}/${name}")
    qv_catalogue_read("${file}" kept problems)
    qv_catalogue_read("${WORK}/${name}" fresh ignored)
    set(missing ${fresh})
    list(REMOVE_ITEM missing ${kept})
    set(gone ${kept})
    list(REMOVE_ITEM gone ${fresh})
    foreach(message IN LISTS missing)
      string(APPEND report "\n  ${name}: the sources have \"${message}\", the catalogue has not")
    endforeach()
    foreach(message IN LISTS gone)
      string(APPEND report "\n  ${name}: the catalogue has \"${message}\", the sources have not")
    endforeach()
    foreach(problem IN LISTS problems)
      string(APPEND report "\n  ${name}: no finished translation for ${problem}")
    endforeach()
  endforeach()
  if(report)
    message(FATAL_ERROR "The catalogue ${CATALOGUE} does not match its sources "
                        "(context | source):${report}\n"
                        "Run tools/update-translations and translate what it adds.")
  endif()
else()
  message(FATAL_ERROR "MODE must be update or check")
endif()
