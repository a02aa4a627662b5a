# The examples run whole under the headless host with input scripts, each checked against its
# golden pictures in tests/golden/examples/.
list(TRANSFORM INK_EXAMPLES PREPEND example_ OUTPUT_VARIABLE EXAMPLE_TARGETS)
add_executable(example_tests ${CMAKE_SOURCE_DIR}/tests/examples/examples_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/apps/support/pen_fixture.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/display_fixture.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/golden.cpp)
target_link_libraries(example_tests PRIVATE gfx GTest::gtest GTest::gtest_main)
target_include_directories(example_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# run_program starts the programs of INK_BIN_DIR: here the examples'.
target_compile_definitions(example_tests PRIVATE
    INK_DATA_DIR="${INK_DATA_DIR}"
    INK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    INK_BIN_DIR="${INK_EXAMPLES_DIR}")
add_dependencies(example_tests ink_data ${EXAMPLE_TARGETS} example_sample_pcx)
gtest_discover_tests(example_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
