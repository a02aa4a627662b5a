# The fuzz targets, each a program built from tests/fuzz/<name>.cpp with the helpers of
# fuzz_support.cpp, its committed corpus in tests/fuzz/corpus/<name>/. The fuzz build runs them
# under the fuzzer (tests/fuzz/CMakeLists.txt), the native build over their corpora
# (tests/fuzz.cmake).
set(INK_FUZZ_TARGETS
    archive_fuzz
    carried_recording_fuzz
    directory_fuzz
    font_fuzz
    palette_fuzz
    pcx_fuzz
    pen_file_fuzz
    script_fuzz
    sprite_bank_fuzz)
