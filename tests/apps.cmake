# Tests of the programs: playback and recording through the library, and whole-program runs of
# inkcraft and inkshow under the headless host.
file(GLOB APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/apps/*_test.cpp
     ${CMAKE_SOURCE_DIR}/tests/apps/support/*.cpp)
ink_add_test_program(app_tests BIN_DIR ${CMAKE_BINARY_DIR}/bin
                     SOURCES ${APP_TEST_SOURCES}
                             ${CMAKE_SOURCE_DIR}/tests/support/display_fixture.cpp
                             ${CMAKE_SOURCE_DIR}/tests/support/golden.cpp
                     LIBRARIES maker DEPENDS inkcraft inkshow penframe pendump)
