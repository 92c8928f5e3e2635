# The top-level domains of the Internet's root zone, one a line, for the filter's test of
# whether a word such as "pornhub.com" inside another address names a site. Taken at build
# time from the Public Suffix List that Debian ships (package publicsuffix): its ICANN
# section lists every delegated top-level domain as a line without a dot.
#
# The file is both the build step (included by the top CMakeLists.txt) and the script
# that step runs (cmake -P), so the extraction lives in one place.

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${PSL_FILE}" lines ENCODING UTF-8)
  set(inside FALSE)
  set(out "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "===BEGIN ICANN DOMAINS===")
      set(inside TRUE)
    elseif(line MATCHES "===END ICANN DOMAINS===")
      break()
    elseif(inside AND NOT line STREQUAL "" AND NOT line MATCHES "^//" AND NOT line MATCHES "[.*!]")
      string(APPEND out "${line}\n")
    endif()
  endforeach()
  if(out STREQUAL "")
    message(FATAL_ERROR "${PSL_FILE} holds no ICANN top-level domains.")
  endif()
  file(WRITE "${OUT_FILE}" "${out}")
  return()
endif()

set(MIREVO_PUBLIC_SUFFIX_LIST /usr/share/publicsuffix/public_suffix_list.dat CACHE FILEPATH
    "The Public Suffix List the top-level domains are taken from")
if(NOT EXISTS ${MIREVO_PUBLIC_SUFFIX_LIST})
  message(FATAL_ERROR "${MIREVO_PUBLIC_SUFFIX_LIST} is missing: install the Debian package publicsuffix "
                      "(scripts/setup does).")
endif()
set(MIREVO_TLD_ASSET ${CMAKE_BINARY_DIR}/generated/tlds/top-level-domains.txt)
add_custom_command(
  OUTPUT ${MIREVO_TLD_ASSET}
  COMMAND ${CMAKE_COMMAND} -DPSL_FILE=${MIREVO_PUBLIC_SUFFIX_LIST} -DOUT_FILE=${MIREVO_TLD_ASSET}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${MIREVO_PUBLIC_SUFFIX_LIST} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Extracting the top-level domains from the Public Suffix List"
  VERBATIM)
mirevo_generated_asset(data/top-level-domains.txt ${MIREVO_TLD_ASSET})
