# The fuzz targets' checks over their committed corpora (seeds and the inputs of every defect
# found), run as ordinary tests of this build. Fuzzing itself is the clang project in
# tests/fuzz/, run by scripts/fuzz-smoke and scripts/fuzz-long.
include(${CMAKE_SOURCE_DIR}/tests/fuzz/targets.cmake)
add_library(fuzz_replay OBJECT ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_support.cpp
                               ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp
                               ${CMAKE_SOURCE_DIR}/tests/support/carrier_files.cpp)
target_link_libraries(fuzz_replay PUBLIC gfx)
target_include_directories(fuzz_replay PUBLIC ${CMAKE_SOURCE_DIR}/tests)
foreach(target IN LISTS INK_FUZZ_TARGETS)
    add_executable(${target}_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/${target}.cpp)
    target_link_libraries(${target}_replay PRIVATE fuzz_replay)
    # Beside the programs' data folder, as the programs are, but not among them.
    set_target_properties(${target}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME fuzz_corpus_${target}
             COMMAND ${target}_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target})
endforeach()
