# Precompiled headers (MIREVO_PCH): nearly every source includes the JSON library and the
# standard containers, whose parsing alone costs seconds per file. Each target with many
# sources gets one precompiled header of them; small targets gain nothing from one.
# Included after every other feature file (the name sorts last), when all targets exist.
# Used by the clang sanitizer build: with GCC 12 a precompiled <string> loses its system-header
# status, and GCC's false array-bounds warnings inside std::string become errors.
option(MIREVO_PCH "Precompile the common headers" OFF)
if(MIREVO_PCH)
  function(mirevo_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      mirevo_collect_targets(${sub} more)
      list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
  endfunction()
  mirevo_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
  foreach(t IN LISTS all_targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 8)
      continue()
    endif()
    target_precompile_headers(${t} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:<nlohmann/json.hpp$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<string$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<vector$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<map$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<functional$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<optional$<ANGLE-R>>")
  endforeach()
endif()
