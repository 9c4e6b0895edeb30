# Compiles mossgrab.rc the way a MinGW build of the program would, then reads the object back as
# resource script text and checks that the icon, the manifest and the version block are in it.
#   cmake -DWINDRES=... -DPREPROCESSOR=... -DRC_FILE=... -DICON_DIR=... -DOUTPUT_DIR=...
#         -DVERSION=... -DPRODUCT_VERSION=... -P check_windows_rc.cmake
# The versions expected are the ones the build wrote into the script (resources/CMakeLists.txt).

if(NOT WINDRES OR NOT EXISTS "${WINDRES}")
  message(FATAL_ERROR "i686-w64-mingw32-windres was not found (WINDRES='${WINDRES}'). "
                      "Install Debian's binutils-mingw-w64-i686 and configure again.")
endif()
if(NOT EXISTS "${RC_FILE}")
  message(FATAL_ERROR "No resource script at '${RC_FILE}'")
endif()
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$" OR PRODUCT_VERSION STREQUAL "")
  message(FATAL_ERROR "Pass the four-part VERSION and the PRODUCT_VERSION (got '${VERSION}', "
                      "'${PRODUCT_VERSION}')")
endif()
string(REPLACE "." ", " version_commas "${VERSION}")

get_filename_component(rc_folder "${RC_FILE}" DIRECTORY)
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
set(object "${OUTPUT_DIR}/mossgrab_rc.o")
set(readback "${OUTPUT_DIR}/mossgrab_rc_readback.rc")
file(REMOVE "${object}" "${readback}")

# windres looks for a MinGW C compiler to preprocess with; the host compiler does the same job.
execute_process(
  COMMAND "${WINDRES}" "--preprocessor=${PREPROCESSOR}" --preprocessor-arg=-E
          --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -I "${rc_folder}" -I "${ICON_DIR}"
          -i "${RC_FILE}" -o "${object}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${object}")
  message(FATAL_ERROR "windres could not compile ${RC_FILE} (exit ${result}):\n${output}")
endif()

execute_process(
  COMMAND "${WINDRES}" -i "${object}" -O rc -o "${readback}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "windres could not read back ${object} (exit ${result}):\n${output}")
endif()
file(READ "${readback}" text)

set(expected
    "\"MAINICON\" 14 /* RT_GROUP_ICON */"
    "\"\\040\\040\\000\\000\", 1, 8,"
    "1 24 /* RT_MANIFEST */"
    "1 VERSIONINFO"
    "FILEVERSION ${version_commas}"
    "PRODUCTVERSION ${version_commas}"
    "BLOCK \"040904E4\""
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"ProductVersion\", \"${PRODUCT_VERSION}\""
    "VALUE \"Translation\", 0x409, 1252")
foreach(name CompanyName FileDescription InternalName LegalCopyright OriginalFilename ProductName
             Comments LegalTrademarks)
  list(APPEND expected "VALUE \"${name}\", \"\"")
endforeach()

set(missing "")
foreach(line IN LISTS expected)
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${line}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "The compiled resources lack:${missing}\nRead back from ${object}:\n${text}")
endif()
message(STATUS "mossgrab.rc compiles; icon, manifest and version information are in ${object}")
