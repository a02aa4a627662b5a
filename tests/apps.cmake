# Tests of the programs: playback and recording through the library, and whole-program runs of
# inkcraft and inkshow under the headless host.
file(GLOB APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/apps/*_test.cpp
     ${CMAKE_SOURCE_DIR}/tests/apps/support/*.cpp)
add_executable(app_tests ${APP_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/display_fixture.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/golden.cpp)
target_link_libraries(app_tests PRIVATE maker GTest::gtest GTest::gtest_main)
target_include_directories(app_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(app_tests PRIVATE
    INK_DATA_DIR="${INK_DATA_DIR}"
    INK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    INK_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(app_tests ink_data inkcraft inkshow penframe pendump)
gtest_discover_tests(app_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
