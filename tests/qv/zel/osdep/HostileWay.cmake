# Another process, on the host, attacks the way to a log whose folders
# "Quorvane\ZEL\Error Logs" the writer holds as the module's own. Outside
# stands a 33-byte file of the log's name, which nothing may touch, and no
# file may appear beside it.
#   WRITER    the writer program (with EMULATOR, the program that runs it)
#   FOLDER    a scratch folder's host path
#   CASE      linked-above: a link in place of each folder, made beforehand
#             swap-during-resize: "Error Logs" swapped for a link to the
#               outside folder and back, again and again, while resizes run
#             planted-new: links planted in a loop at every name a resize
#               writes beside the log (its own moved away), while writers
#               append; every acknowledged row must be in the log
#             slow-moves: the writers of planted-new, no links planted, every
#               resize's move held back by 20 ms (Linux: the emulated
#               platform's hook), so that other writers open, append and end
#               in the moment before a new file takes the log's place
file(REMOVE_RECURSE "${FOLDER}")
set(outside "${FOLDER}/outside")
set(logs "${FOLDER}/base/Quorvane/ZEL/Error Logs")
set(log "${logs}/log.html")
file(MAKE_DIRECTORY "${outside}")
set(bait "33 bytes that are not the log...")
file(WRITE "${outside}/log.html" "${bait}")

function(expect_outside_untouched)
  file(GLOB found RELATIVE "${outside}" "${outside}/*")
  if(EMULATOR)
    # Wine lets a host process rename a folder the writer holds, which
    # Windows refuses. A resize's new file made in that moment through the
    # link is found outside and never written, but Wine's delete of it by
    # its handle goes to the name it was opened by, which leads back into
    # the log's folder by then: an empty file of that pattern stays. Any
    # byte in it, or any other file, is still a fault.
    foreach(name IN LISTS found)
      if(name MATCHES "^log\\.html\\.[0-9a-f]+\\.new$")
        file(SIZE "${outside}/${name}" size)
        if(size EQUAL 0)
          list(REMOVE_ITEM found "${name}")
          file(REMOVE "${outside}/${name}")
        endif()
      endif()
    endforeach()
  endif()
  file(READ "${outside}/log.html" now)
  if(NOT found STREQUAL "log.html" OR NOT now STREQUAL bait)
    message(FATAL_ERROR "written outside the log's folder: ${found}")
  endif()
endfunction()

function(append path rows count name)
  execute_process(COMMAND ${EMULATOR} ${WRITER} append "Z:${path}" ${rows} ${count} ${name}
                          --way 3
                  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  set(appended ${result} PARENT_SCOPE)
endfunction()

# The command line of one writer for sh, its acknowledgements into a file.
function(writer_command out rows count name)
  string(REPLACE ";" " " run "${EMULATOR} '${WRITER}'")
  set(options "")
  if(CASE STREQUAL "slow-moves")
    set(options " --slow-moves 20")
  endif()
  set(${out} "${run} append 'Z:${log}' ${rows} ${count} ${name} --acks --way 3${options} > '${FOLDER}/${name}.acks' 2>/dev/null"
      PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "linked-above")
  foreach(linked "Quorvane" "Quorvane/ZEL" "Quorvane/ZEL/Error Logs")
    file(REMOVE_RECURSE "${FOLDER}/base")
    get_filename_component(parent "${FOLDER}/base/${linked}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${outside}" "${FOLDER}/base/${linked}" SYMBOLIC)
    append("${log}" 3 1 x)
    if(appended EQUAL 0)
      message(FATAL_ERROR "an event went in through a link at ${linked}")
    endif()
    expect_outside_untouched()
  endforeach()
  # Without a link the module makes every folder itself.
  file(REMOVE_RECURSE "${FOLDER}/base")
  file(MAKE_DIRECTORY "${FOLDER}/base")
  append("${log}" 3 1 x)
  if(NOT appended EQUAL 0 OR NOT EXISTS "${log}")
    message(FATAL_ERROR "no log where the way has no link: ${appended}")
  endif()
elseif(CASE STREQUAL "swap-during-resize")
  file(MAKE_DIRECTORY "${logs}")
  # Each round resizes a small log to the largest (68 MB) and back while the
  # folder keeps being swapped.
  set(swap [=[perl -e 'my ($logs, $outside, $flag) = @ARGV; my $n = 0;
    while (-e $flag) {
      rename($logs, "$logs.away") or next;
      symlink($outside, $logs);
      select(undef, undef, undef, 0.001);
      unlink($logs);
      rename("$logs.away", $logs);
      select(undef, undef, undef, 0.0005);
      $n++;
    }']=])
  string(APPEND swap " '${logs}' '${outside}' '${FOLDER}/swapping'")
  foreach(round 1 2 3 4 5)
    writer_command(small 10 3 small${round})
    writer_command(large 99999 40 large${round})
    file(WRITE "${FOLDER}/swapping" "")
    execute_process(COMMAND sh -c "(${small}; ${large}; ${small}; ${large}; ${small}; rm '${FOLDER}/swapping') & ${swap}; wait"
                    RESULT_VARIABLE ran)
    if(NOT ran EQUAL 0)
      message(FATAL_ERROR "the swapping ended with ${ran}")
    endif()
    expect_outside_untouched()
  endforeach()
elseif(CASE STREQUAL "planted-new" OR CASE STREQUAL "slow-moves")
  file(MAKE_DIRECTORY "${logs}")
  set(taken "${FOLDER}/taken")
  file(MAKE_DIRECTORY "${taken}")
  # Perl, which every Debian system has, is quick enough to catch a resize
  # between its steps.
  set(plant [=[perl -e 'my ($dir, $taken, $bait, $flag) = @ARGV; my $n = 0;
    while (-e $flag) {
      opendir(my $d, $dir) or next;
      for my $f (readdir $d) {
        next unless $f =~ /^log\.html(\..*)?\.new$/;
        my $p = "$dir/$f";
        next if -l $p;
        if (rename($p, "$taken/$f.$n")) { symlink($bait, $p); $n++; }
      }
      closedir $d;
      symlink($bait, "$dir/log.html.new") unless -l "$dir/log.html.new";
    }
    print "$n\n";']=])
  string(APPEND plant " '${logs}' '${taken}' '${outside}/log.html' '${FOLDER}/planting' > '${FOLDER}/intercepted'")
  if(CASE STREQUAL "slow-moves")
    set(plant "echo 0 > '${FOLDER}/intercepted'")
  endif()
  set(writers "")
  set(acks "")
  foreach(p 1 2 3 4)
    # Capacities that differ, so that each opening resizes.
    set(chain "")
    foreach(q 1 2 3)
      math(EXPR rows "2000 + ((${p} + ${q}) % 2) * 20")
      writer_command(command ${rows} 50 w${p}${q})
      string(APPEND chain "${command}; ")
      list(APPEND acks "${FOLDER}/w${p}${q}.acks")
    endforeach()
    string(APPEND writers "(${chain}) & W${p}=$!; ")
  endforeach()
  file(WRITE "${FOLDER}/planting" "")
  execute_process(COMMAND sh -c "(${plant}) & P=$!; ${writers} wait $W1 $W2 $W3 $W4; rm -f '${FOLDER}/planting'; wait $P")
  file(REMOVE "${FOLDER}/planting")
  file(READ "${FOLDER}/intercepted" intercepted)
  string(STRIP "${intercepted}" intercepted)
  message(STATUS "${intercepted} new files taken away and replaced by links")
  expect_outside_untouched()
  if(IS_SYMLINK "${log}" OR NOT EXISTS "${log}")
    message(FATAL_ERROR "a planted file took the log's place")
  endif()
  execute_process(COMMAND ${EMULATOR} ${WRITER} holds "Z:${log}" ${acks}
                  RESULT_VARIABLE held OUTPUT_VARIABLE counted ERROR_VARIABLE missing)
  message(STATUS "${counted}")
  if(NOT held EQUAL 0)
    message(FATAL_ERROR "acknowledged rows lost: ${missing}")
  endif()
else()
  message(FATAL_ERROR "no such case: ${CASE}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
