# The virtual PC's own headers are its own: the unit tests, which test its inside, get them
# through pc_private; gfx/ and the programs, which link gfx, reach neither by its usual name
# nor by its path in the tree. Each probe is compiled as a program of gfx's is and must fail
# for the reason given; the last must build, so that the probes' own set-up is not the cause.
target_link_libraries(unit_tests PRIVATE pc_private)

set(probes
    "platform/devices.h|platform/devices.h: No such file"
    "platform/host.h|platform/host.h: No such file"
    "platform/private/platform/devices.h|the virtual PC's own"
    "platform/private/platform/host.h|the virtual PC's own"
    "platform/pc.h|")
foreach(probe IN LISTS probes)
    string(REPLACE "|" ";" probe "${probe}")
    list(GET probe 0 header)
    list(GET probe 1 expected)
    string(MAKE_C_IDENTIFIER "${header}" id)
    set(source ${CMAKE_BINARY_DIR}/header-probes/${id}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\nint main() {}\n")
    add_executable(header_probe_${id} EXCLUDE_FROM_ALL ${source})
    target_link_libraries(header_probe_${id} PRIVATE gfx)
    add_test(NAME header_probe_${id}
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target header_probe_${id})
    # One build at a time in the build tree.
    set_tests_properties(header_probe_${id} PROPERTIES RESOURCE_LOCK build_tree)
    if(expected)
        set_tests_properties(header_probe_${id} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
    endif()
endforeach()
