# Every program answers --help and --version on standard output, and gives its usage on
# standard error when called wrongly.
add_test(NAME programs_answer_help_and_version
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/command_line_test.sh ${PROJECT_VERSION}
                 $<TARGET_FILE:inkcraft> $<TARGET_FILE:inkshow> $<TARGET_FILE:inkexport>
                 $<TARGET_FILE:pengen> $<TARGET_FILE:penframe> $<TARGET_FILE:pendump>
                 $<TARGET_FILE:fontgen> $<TARGET_FILE:inkdemo> $<TARGET_FILE:keydemo>)
