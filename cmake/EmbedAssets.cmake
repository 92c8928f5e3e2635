# Builds a static library that holds every embedded asset in the program image.
#
# The manifest (one "tree/path<TAB>/absolute/source" line per file) is written at
# configure time from assets/ and from the vendor list; the generator script turns it
# into an assembler file of .incbin directives plus a sorted C++ index.

# Declares that the build makes `output` (an absolute path, the OUTPUT of an
# add_custom_command in the top directory) and that it belongs in the tree at `tree_path`.
function(mirevo_generated_asset tree_path output)
  set_property(GLOBAL APPEND PROPERTY MIREVO_GENERATED_ASSETS "${tree_path}=${output}")
endfunction()

function(mirevo_embed_assets target)
  cmake_parse_arguments(ARG "" "ASSET_DIR;VENDOR_LIST;NODE_MODULES" "" ${ARGN})
  set(entries "")
  set(sources "")

  file(GLOB_RECURSE own LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${ARG_ASSET_DIR} ${ARG_ASSET_DIR}/*)
  foreach(rel IN LISTS own)
    if(rel MATCHES "(^|/)\\.")
      continue()
    endif()
    list(APPEND entries "${rel}\t${ARG_ASSET_DIR}/${rel}")
    list(APPEND sources "${ARG_ASSET_DIR}/${rel}")
  endforeach()

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_VENDOR_LIST})
  file(STRINGS ${ARG_VENDOR_LIST} vendor_lines)
  foreach(line IN LISTS vendor_lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    string(REPLACE "|" ";" parts "${line}")
    list(GET parts 0 dest)
    list(GET parts 1 pkg)
    list(GET parts 2 globs)
    string(STRIP "${dest}" dest)
    string(STRIP "${pkg}" pkg)
    separate_arguments(globs)
    set(pkg_dir ${ARG_NODE_MODULES}/${pkg})
    if(NOT IS_DIRECTORY ${pkg_dir})
      message(FATAL_ERROR "The npm package ${pkg} is missing: run 'npm ci' in ${CMAKE_SOURCE_DIR} first (the README's commands do).")
    endif()
    set(found "")
    foreach(g IN LISTS globs)
      file(GLOB matched LIST_DIRECTORIES false RELATIVE ${pkg_dir} ${pkg_dir}/${g})
      list(APPEND found ${matched})
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "No file of ${pkg} matches '${globs}' (vendor-assets.txt).")
    endif()
    list(REMOVE_DUPLICATES found)
    foreach(rel IN LISTS found)
      if(dest STREQUAL "")
        set(tree_path "${rel}")
      else()
        set(tree_path "${dest}/${rel}")
      endif()
      list(APPEND entries "${tree_path}\t${pkg_dir}/${rel}")
      list(APPEND sources "${pkg_dir}/${rel}")
    endforeach()
  endforeach()

  # Files the build makes (converted models, bundled libraries, data checked at build time),
  # declared with mirevo_generated_asset().
  get_property(generated GLOBAL PROPERTY MIREVO_GENERATED_ASSETS)
  set(generated_outputs "")
  foreach(pair IN LISTS generated)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 tree_path)
    list(GET kv 1 output)
    list(APPEND entries "${tree_path}\t${output}")
    list(APPEND generated_outputs "${output}")
  endforeach()

  list(SORT entries)
  string(REPLACE ";" "\n" manifest_text "${entries}")
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/assets)
  file(MAKE_DIRECTORY ${gen_dir})
  file(CONFIGURE OUTPUT ${gen_dir}/manifest.txt CONTENT "${manifest_text}\n" @ONLY)

  add_custom_command(
    OUTPUT ${gen_dir}/asset_blob.S ${gen_dir}/asset_index.cpp
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${gen_dir}/manifest.txt -DOUT_DIR=${gen_dir}
            -P ${CMAKE_SOURCE_DIR}/cmake/generate_assets.cmake
    DEPENDS ${gen_dir}/manifest.txt ${CMAKE_SOURCE_DIR}/cmake/generate_assets.cmake ${sources} ${generated_outputs}
    COMMENT "Embedding the asset tree"
    VERBATIM)
  add_library(${target} STATIC ${gen_dir}/asset_blob.S ${gen_dir}/asset_index.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()
