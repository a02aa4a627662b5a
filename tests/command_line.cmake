# Every program on the command-line layer answers --help and --version on standard output,
# gives its usage on standard error when called wrongly, and fails when its standard output
# cannot be written; the list is ink_add_program's (cmake/programs.cmake), so none is left out.
get_property(INK_LAYER_PROGRAMS GLOBAL PROPERTY INK_LAYER_PROGRAMS)
get_property(INK_PROGRAMS GLOBAL PROPERTY INK_PROGRAMS)
list(TRANSFORM INK_LAYER_PROGRAMS REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE files)
add_test(NAME programs_answer_help_and_version
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/command_line_test.sh ${PROJECT_VERSION} ${files})
# The table of programs in docs/programs.md names every installed program, and only those; the
# table of options in docs/inkexport.md every option of inkexport's.
add_test(NAME programs_in_the_docs
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/command_line_docs_test.sh programs
                 ${CMAKE_SOURCE_DIR}/docs/programs.md ${INK_PROGRAMS})
add_test(NAME inkexport_options_in_the_docs
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/command_line_docs_test.sh options
                 ${CMAKE_SOURCE_DIR}/docs/inkexport.md $<TARGET_FILE:inkexport>)
