# Real windows under Xvfb, driven by real X input events: each test starts its own server.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(IMPORT import)
if(NOT (XVFB AND XDOTOOL AND IMPORT))
    message(WARNING "Xvfb, xdotool or ImageMagick missing: the real-window tests are not run")
    return()
endif()

# ink_add_window_test(name SCRIPT script TIMEOUT seconds PROGRAMS target...): the script in
# tests/window/, given the programs' paths, one test at a time, as they share the lock "xvfb".
function(ink_add_window_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT;TIMEOUT" "PROGRAMS")
    list(TRANSFORM arg_PROGRAMS REPLACE "^(.+)$" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE files)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/window/${arg_SCRIPT} ${files}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # SDL and the X libraries keep allocations until exit; leak reports of theirs are not ours.
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} RESOURCE_LOCK xvfb
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endfunction()

# The window host opens, shows a frame, and a screenshot holds its colours.
ink_add_window_test(window_host_shows_frame SCRIPT window_host_test.sh TIMEOUT 60
                    PROGRAMS inkdemo)
ink_add_window_test(inkcraft_in_a_window SCRIPT inkcraft_window_test.sh TIMEOUT 120
                    PROGRAMS inkcraft pendump)
# The X server goes away while a drawing is under way.
ink_add_window_test(inkcraft_display_lost SCRIPT display_lost_test.sh TIMEOUT 120
                    PROGRAMS inkcraft pendump)
# The keyboard interrupt handler driven by real X key presses and releases.
ink_add_window_test(window_keyboard_handler SCRIPT keyboard_handler_test.sh TIMEOUT 90
                    PROGRAMS keydemo)
# A burst of real X key presses, more than the BIOS key buffer holds, reaches the maker whole.
ink_add_window_test(window_keyboard_fast_typing SCRIPT keyboard_fast_typing_test.sh TIMEOUT 90
                    PROGRAMS inkcraft)
# The event queue taking real clicks and keys, and the window's title and scale set by the program.
ink_add_window_test(window_events SCRIPT events_window_test.sh TIMEOUT 60
                    PROGRAMS example_events)
