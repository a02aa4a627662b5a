# inkexport's tests run in app_tests (tests/apps/export_test.cpp, gif_writer_test.cpp): they
# need the encoder, the options and the export, and the program for its command-line tests.
target_link_libraries(app_tests PRIVATE inkexport_core)
add_dependencies(app_tests inkexport)
