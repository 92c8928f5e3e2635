# libFuzzer targets: every tests/fuzz/<name>_fuzzer.cpp becomes the program
# fuzz/<name>_fuzzer in the build folder, and the target mirevo_fuzzers builds them all.
# They need clang (libFuzzer is part of its runtime); tools/fuzz.sh configures, builds and
# runs them. Adding a target is adding one file (and, if it has one, its seed corpus
# tests/fuzz/corpus/<name>/).
option(MIREVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(NOT MIREVO_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(WARNING "MIREVO_FUZZ needs clang (CXX=clang++); the fuzz targets are not built.")
  return()
endif()

# The code under test is built with coverage feedback for the fuzzer; the fuzzer's own
# runtime (and its main) is linked only into the fuzz programs.
foreach(lib mirevo_core mirevo_urlparse mirevo_host mirevo_platform_fake)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

file(GLOB MIREVO_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzzer.cpp)
add_custom_target(mirevo_fuzzers)
foreach(source IN LISTS MIREVO_FUZZ_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Static libraries: a target takes in only what it uses (the host and the fake platform
  # for the targets that drive the browser's state machine).
  target_link_libraries(${name} PRIVATE mirevo_host mirevo_platform_fake mirevo_urlparse mirevo_core)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(mirevo_fuzzers ${name})
endforeach()
