# The examples run whole under the headless host with input scripts, each checked against its
# golden pictures in tests/golden/examples/.
list(TRANSFORM INK_EXAMPLES PREPEND example_ OUTPUT_VARIABLE EXAMPLE_TARGETS)
# run_program starts the programs of INK_BIN_DIR: here the examples'.
ink_add_test_program(example_tests BIN_DIR ${INK_EXAMPLES_DIR}
                     SOURCES ${CMAKE_SOURCE_DIR}/tests/examples/examples_test.cpp
                             ${CMAKE_SOURCE_DIR}/tests/apps/support/pen_fixture.cpp
                             ${CMAKE_SOURCE_DIR}/tests/support/display_fixture.cpp
                             ${CMAKE_SOURCE_DIR}/tests/support/golden.cpp
                     LIBRARIES gfx DEPENDS ${EXAMPLE_TARGETS} example_sample_pcx)
