# The Qur'an reader's built-in text (data/quran-ar.json): copied from the pinned quran-json
# package and checked against quran-meta (114 surahs, 6236 verses, each surah's count, name
# and type). A mismatch fails the build with the list of problems.
find_program(NODE_EXECUTABLE node REQUIRED)
set(MIREVO_QURAN_OUT ${CMAKE_BINARY_DIR}/generated/quran/quran-ar.json)
set(MIREVO_QURAN_NM ${CMAKE_SOURCE_DIR}/node_modules)
foreach(pkg quran-json quran-meta)
  if(NOT IS_DIRECTORY ${MIREVO_QURAN_NM}/${pkg})
    message(FATAL_ERROR "The npm package ${pkg} is missing: run 'npm ci' in ${CMAKE_SOURCE_DIR} first (the README's commands do).")
  endif()
endforeach()
add_custom_command(
  OUTPUT ${MIREVO_QURAN_OUT}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/quran/build-quran.mjs
          ${MIREVO_QURAN_NM} ${CMAKE_SOURCE_DIR}/package.json ${MIREVO_QURAN_OUT}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/quran/build-quran.mjs
          ${CMAKE_SOURCE_DIR}/tools/quran/quran-data.mjs
          ${CMAKE_SOURCE_DIR}/package.json
          ${CMAKE_SOURCE_DIR}/package-lock.json
          ${MIREVO_QURAN_NM}/quran-json/dist/quran.json
          ${MIREVO_QURAN_NM}/quran-json/dist/chapters/en/index.json
          ${MIREVO_QURAN_NM}/quran-meta/dist/hafs.js
  COMMENT "Building and checking the Qur'an text"
  VERBATIM)
mirevo_generated_asset(data/quran-ar.json ${MIREVO_QURAN_OUT})
