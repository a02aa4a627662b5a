# Every installed program, against every hostile target of each file it writes: nothing lost,
# nothing left over. The list is ink_add_program's (cmake/programs.cmake); the test's table of
# writers is keyed by program name, and a program of the list without a row fails it.
get_property(INK_PROGRAMS GLOBAL PROPERTY INK_PROGRAMS)
list(TRANSFORM INK_PROGRAMS REPLACE "^(.+)$" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE ink_program_files)
add_test(NAME outputs_survive_hostile_targets
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/output_targets_test.sh ${CMAKE_SOURCE_DIR}
                 ${ink_program_files})
set_tests_properties(outputs_survive_hostile_targets PROPERTIES TIMEOUT 300)
