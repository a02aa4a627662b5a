# fontgen refuses broken or foreign Unifont files with status 1 and writes no font; on the real
# Unifont it writes the fonts of the build.
add_test(NAME fontgen_refuses_bad_input
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fontgen_refuses.sh $<TARGET_FILE:fontgen>
                 ${UNIFONT_HEX} ${INK_DATA_DIR})
