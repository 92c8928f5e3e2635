# Quick test programs for permission and download questions and the developer tools dock:
# the same tests the suite runs (they are also globbed into mirevo_unit_tests and
# mirevo_engine_tests), built alone while working on these features.
find_package(GTest REQUIRED)
add_executable(mirevo_questions_tests EXCLUDE_FROM_ALL
  ${CMAKE_SOURCE_DIR}/tests/unit/host/questions_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/host/devtools_dock_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/perms/perms_test.cpp)
target_include_directories(mirevo_questions_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(mirevo_questions_tests PRIVATE mirevo_host mirevo_platform_fake mirevo_urlparse GTest::gtest GTest::gtest_main)

if(TARGET mirevo_platform_webkit)
  add_executable(mirevo_questions_engine_tests EXCLUDE_FROM_ALL
    ${CMAKE_SOURCE_DIR}/tests/engine/questions_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/engine_harness.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/engine_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/test_proxy.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/test_server.cpp)
  target_include_directories(mirevo_questions_engine_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(mirevo_questions_engine_tests PRIVATE mirevo_host mirevo_platform_webkit PkgConfig::GTK PkgConfig::WEBKIT GTest::gtest)
  target_compile_definitions(mirevo_questions_engine_tests PRIVATE
    MIREVO_WEBEXT_DIR="${CMAKE_BINARY_DIR}/webext"
    MIREVO_PROGRAM="$<TARGET_FILE:mirevo>")
  add_dependencies(mirevo_questions_engine_tests mirevo_webext)
endif()
