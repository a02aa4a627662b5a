# The programs, each defined by ink_add_program, which puts it on the command-line layer
# (apps/command_line.h, the library command_line) and records it, so that what takes the list
# (the install rule, the command-line test, the check of docs/programs.md) misses none:
#   ink_add_program(name SOURCES file... [LIBRARIES lib...] [FIXTURE | BUILD_TOOL])
# A program for users goes to bin/ of the build folder, beside share/inkcraft, and into the
# global list INK_PROGRAMS, which cmake/package.cmake installs, each with the manual page made
# from its --help and docs/man/NAME.h2m (which it must have). A FIXTURE, a program only tests
# run, goes to fixtures/ beside bin/; a BUILD_TOOL, run while building, stays in its own build
# folder; neither is installed. Every one of them is in INK_LAYER_PROGRAMS. In the web build a
# program is only its executable, which the site makes a module.
include_guard(GLOBAL)

get_filename_component(INK_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(ink_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "FIXTURE;BUILD_TOOL" "" "SOURCES;LIBRARIES")
    if(NOT TARGET command_line)
        add_library(command_line STATIC ${INK_ROOT}/apps/command_line.cpp)
        target_include_directories(command_line PUBLIC ${INK_ROOT})
        target_compile_features(command_line PUBLIC cxx_std_20)
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE command_line ${arg_LIBRARIES})
    if(EMSCRIPTEN)
        return()
    endif()
    if(arg_FIXTURE)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                 ${CMAKE_BINARY_DIR}/fixtures)
    elseif(arg_BUILD_TOOL)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                 ${CMAKE_CURRENT_BINARY_DIR})
    else()
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
        set_property(GLOBAL APPEND PROPERTY INK_PROGRAMS ${name})
    endif()
    set_property(GLOBAL APPEND PROPERTY INK_LAYER_PROGRAMS ${name})
endfunction()
