# The MSI's round trip in a fresh Wine prefix, as an administrator would do
# it: an older version installs silently under Program Files with one
# uninstall entry, the current version (signed with a test certificate, which
# osslsigncode verifies) replaces it in place, the installed demo host runs
# and prints in the user's characters, the same version again is refused,
# and uninstalling leaves no file, folder or registry entry behind.
#   ROOT, BUILD, WORK, PYTHON, WINE64, WINESERVER, RESOURCES_TEST (the program
#   that reads version resources and the manifest)
include(${CMAKE_CURRENT_LIST_DIR}/../support/FreshWinePrefix.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# A certificate of the test's own, for signing only.
execute_process(COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 2
  -subj "/CN=Initial Value page test signing" -addext "extendedKeyUsage=codeSigning"
  -keyout "${WORK}/key.pem" -out "${WORK}/certificate.pem"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "openssl cannot make a test certificate: ${err}")
endif()
foreach(package old new)
  set(options --output "${WORK}/${package}.msi")
  if(package STREQUAL "old")
    list(APPEND options --version 0.9.0)
  else()
    list(APPEND options --sign "${WORK}/certificate.pem" "${WORK}/key.pem")
  endif()
  execute_process(COMMAND ${ROOT}/tools/package-windows ${options} "${BUILD}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/package-windows ${options} failed:\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND osslsigncode verify -CAfile "${WORK}/certificate.pem" -in "${WORK}/new.msi"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the signed package does not verify:\n${out}${err}")
endif()

qv_fresh_wine_prefix("${WORK}/prefix")
set(uninstall "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
set(folder "${WORK}/prefix/drive_c/Program Files/Quorvane/Initial Value page")

# The product's uninstall entries ("HKEY_...\\Uninstall\\{...}"), and the
# machine's and the user's software keys as a whole.
function(entries out)
  qv_wine(status text err reg query "${uninstall}")
  string(REGEX MATCHALL "Uninstall\\\\{[0-9A-F-]+}" found "${text}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
function(software out)
  set(all "")
  foreach(hive HKLM HKCU)
    qv_wine(status ignored err reg export "${hive}\\Software" "${WORK}/${hive}.reg" /y)
    file(STRINGS "${WORK}/${hive}.reg" lines ENCODING UTF-16LE)
    list(LENGTH lines count)
    if(count LESS 100)
      qv_wine_fail("reg export ${hive}\\Software gave ${count} lines")
    endif()
    # Windows Installer's own empty folders, made when it first runs and
    # there on every Windows machine.
    list(FILTER lines EXCLUDE REGEX "^\\[HKEY_LOCAL_MACHINE\\\\Software\\\\(Classes\\\\Installer(\\\\(Features|Products|UpgradeCodes))?|Microsoft\\\\Windows\\\\CurrentVersion\\\\Installer\\\\(UpgradeCodes|UserData(\\\\S-1-5-18(\\\\(Components|Products))?)?))\\]$")
    list(APPEND all ${lines})
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()
function(msiexec expected)
  qv_wine(status out err msiexec ${ARGN} /qn)
  if(expected STREQUAL "0" AND NOT status EQUAL 0)
    qv_wine_fail("msiexec ${ARGN} /qn failed (${status}):\n${out}${err}")
  elseif(expected STREQUAL "refused" AND status EQUAL 0)
    qv_wine_fail("msiexec ${ARGN} /qn was not refused")
  endif()
endfunction()
function(expect_one_entry version)
  entries(now)
  list(LENGTH now count)
  if(NOT count EQUAL 1)
    qv_wine_fail("${count} uninstall entries, expected one: ${now}")
  endif()
  qv_wine(status text err reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\${now}"
          /v DisplayVersion)
  if(NOT text MATCHES "DisplayVersion[ \t]+REG_SZ[ \t]+${version}")
    qv_wine_fail("the entry is not of version ${version}:\n${text}")
  endif()
endfunction()

entries(before)
if(NOT before STREQUAL "")
  qv_wine_fail("a fresh prefix has uninstall entries already: ${before}")
endif()
software(software_before)

msiexec(0 /i "${WORK}/old.msi")
expect_one_entry(0.9.0)
msiexec(0 /i "${WORK}/new.msi")
expect_one_entry(1.0.0)
foreach(file bin/initialvaluepage.dll bin/qv-dialog-host.exe bin/Qt6Gui.dll
             plugins/platforms/qoffscreen.dll licenses/Qt-LGPL-3.0.txt)
  if(NOT EXISTS "${folder}/${file}")
    qv_wine_fail("the package did not install ${file}")
  endif()
endforeach()
qv_wine(status out err reg query "HKLM\\Software\\Quorvane")
if(status EQUAL 0)
  qv_wine_fail("the package wrote registry values of its own:\n${out}")
endif()

# The installed demo host, into a pipe and on a console.
set(ENV{DISPLAY} "")
set(ENV{WAYLAND_DISPLAY} "")
set(host "C:\\Program Files\\Quorvane\\Initial Value page\\bin\\qv-dialog-host.exe")
qv_wine(status out err "${host}" --type 11 --value "Grüße €" --apply)
if(NOT status EQUAL 0 OR NOT out STREQUAL "Initial Value:Value=Grüße €\n")
  qv_wine_fail("the installed host printed '${out}' (${status}):\n${err}")
endif()
execute_process(COMMAND ${PYTHON} ${ROOT}/tests/host/RunOnConsole.py "${WINE64}" "${host}"
                        --type 11 --value "Grüße €" --apply
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
if(NOT status EQUAL 0 OR NOT out STREQUAL "Initial Value:Value=Grüße €\n")
  qv_wine_fail("on a console the installed host showed '${out}' (${status}):\n${err}")
endif()

# The installed files' version resources and manifest, as Windows reads them.
set(ENV{QV_SHIPPED_BIN} "C:\\Program Files\\Quorvane\\Initial Value page\\bin")
qv_wine(status out err "${RESOURCES_TEST}")
unset(ENV{QV_SHIPPED_BIN})
if(NOT status EQUAL 0)
  qv_wine_fail("the installed files' resources:\n${out}${err}")
endif()

# The same version again, and an older one, are refused; the entry stays one.
msiexec(refused /i "${WORK}/new.msi")
msiexec(refused /i "${WORK}/old.msi")
expect_one_entry(1.0.0)

msiexec(0 /x "${WORK}/new.msi")
entries(after)
if(NOT after STREQUAL "")
  qv_wine_fail("uninstalling left the entries ${after}")
endif()
if(EXISTS "${WORK}/prefix/drive_c/Program Files/Quorvane")
  file(GLOB_RECURSE left "${WORK}/prefix/drive_c/Program Files/Quorvane/*")
  qv_wine_fail("uninstalling left Program Files\\Quorvane behind: ${left}")
endif()
software(software_after)
qv_end_wine_prefix()
if(NOT software_after STREQUAL software_before)
  string(REPLACE ";" "\n" before_text "${software_before}")
  string(REPLACE ";" "\n" after_text "${software_after}")
  file(WRITE "${WORK}/software-before.reg" "${before_text}\n")
  file(WRITE "${WORK}/software-after.reg" "${after_text}\n")
  message(FATAL_ERROR "uninstalling left registry changes behind: "
          "diff ${WORK}/software-before.reg ${WORK}/software-after.reg")
endif()
file(REMOVE_RECURSE "${WORK}/prefix")
