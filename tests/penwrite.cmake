# penwrite makes the recording pendump prints back, byte for byte, and refuses what is not samples.
add_test(NAME penwrite_round_trip
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/penwrite_test.sh $<TARGET_FILE:penwrite>
                 $<TARGET_FILE:pendump> ${CMAKE_SOURCE_DIR}/examples/hello.pen)
