# tools/request-ratio: the load time of a page with 300 sub-resources with picture screening
# on and paused, on the real engine (run by hand under tools/with-xvfb; not a test).
if(NOT TARGET mirevo_engine_tests)
  return()
endif()
add_executable(mirevo_request_ratio
  ${CMAKE_SOURCE_DIR}/tools/request-ratio/request_ratio.cpp
  ${CMAKE_SOURCE_DIR}/tests/engine/engine_harness.cpp
  ${CMAKE_SOURCE_DIR}/tests/engine/test_proxy.cpp)
target_include_directories(mirevo_request_ratio PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(mirevo_request_ratio PRIVATE mirevo_host mirevo_platform_webkit PkgConfig::GTK PkgConfig::WEBKIT)
target_compile_definitions(mirevo_request_ratio PRIVATE MIREVO_WEBEXT_DIR="${CMAKE_BINARY_DIR}/webext")
set_target_properties(mirevo_request_ratio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_dependencies(mirevo_request_ratio mirevo_webext)
