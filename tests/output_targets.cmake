# Every program that writes a file, against every hostile target of that file: nothing lost,
# nothing left over. The test's table of writers is keyed by program name, and a program of this
# list without a row fails it.
set(ink_programs_writing inkcraft inkshow inkexport penframe penwrite pendump)
list(TRANSFORM ink_programs_writing REPLACE "^(.+)$" "$<TARGET_FILE:\\1>"
     OUTPUT_VARIABLE ink_program_files)
add_test(NAME outputs_survive_hostile_targets
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/output_targets_test.sh ${CMAKE_SOURCE_DIR}
                 ${ink_program_files})
set_tests_properties(outputs_survive_hostile_targets PROPERTIES TIMEOUT 300)
