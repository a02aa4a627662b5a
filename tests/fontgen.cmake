# fontgen refuses broken or foreign Unifont files with status 1 and writes no font.
add_test(NAME fontgen_refuses_bad_input
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fontgen_refuses.sh $<TARGET_FILE:fontgen>
                 ${UNIFONT_HEX})
