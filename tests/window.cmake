# A real window under Xvfb: the window host opens, shows a frame, a screenshot holds its colours.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(IMPORT import)
if(XVFB AND XDOTOOL AND IMPORT)
    add_test(NAME window_host_shows_frame
             COMMAND ${CMAKE_SOURCE_DIR}/tests/window/window_host_test.sh $<TARGET_FILE:inkdemo>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # SDL and the X libraries keep allocations until exit; leak reports of theirs are not ours.
    set_tests_properties(window_host_shows_frame PROPERTIES TIMEOUT 60 RESOURCE_LOCK xvfb
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
else()
    message(WARNING "Xvfb, xdotool or ImageMagick missing: the real-window test is not run")
endif()
if(XVFB AND XDOTOOL AND IMPORT)
    add_test(NAME inkcraft_in_a_window
             COMMAND ${CMAKE_SOURCE_DIR}/tests/window/inkcraft_window_test.sh
                     $<TARGET_FILE:inkcraft> $<TARGET_FILE:pendump>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(inkcraft_in_a_window PROPERTIES TIMEOUT 120 RESOURCE_LOCK xvfb
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
if(XVFB AND XDOTOOL)
    # The X server goes away while a drawing is under way.
    add_test(NAME inkcraft_display_lost
             COMMAND ${CMAKE_SOURCE_DIR}/tests/window/display_lost_test.sh
                     $<TARGET_FILE:inkcraft> $<TARGET_FILE:pendump>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(inkcraft_display_lost PROPERTIES TIMEOUT 120 RESOURCE_LOCK xvfb
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
if(XVFB AND XDOTOOL AND IMPORT)
    # The keyboard interrupt handler driven by real X key presses and releases.
    add_test(NAME window_keyboard_handler
             COMMAND ${CMAKE_SOURCE_DIR}/tests/window/keyboard_handler_test.sh
                     $<TARGET_FILE:keydemo>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # A burst of real X key presses, more than the BIOS key buffer holds, reaches the maker whole.
    add_test(NAME window_keyboard_fast_typing
             COMMAND ${CMAKE_SOURCE_DIR}/tests/window/keyboard_fast_typing_test.sh
                     $<TARGET_FILE:inkcraft>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(window_keyboard_handler window_keyboard_fast_typing PROPERTIES TIMEOUT 90
                         RESOURCE_LOCK xvfb ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
