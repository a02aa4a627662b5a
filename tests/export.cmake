# inkexport's tests run in app_tests (tests/apps/export_test.cpp, gif_writer_test.cpp,
# video_test.cpp): they need the encoders, the options and the export, the FFmpeg libraries to
# decode videos again, and the program for its command-line tests.
target_link_libraries(app_tests PRIVATE inkexport_core PkgConfig::LIBAV)
add_dependencies(app_tests inkexport)
