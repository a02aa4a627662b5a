# The library gfx and the virtual PC under it, each defined here once from the list of its
# sources, for every build of them: native (plain and sanitized), web and fuzz.
#   include(<root>/cmake/libraries.cmake)
#   ink_add_libraries([COMPILE_OPTIONS option...])
# makes the targets pc and gfx (and the aliases inkcraft::pc, and inkcraft::gfx for gfx_program,
# gfx with what a program needs besides), static unless
# BUILD_SHARED_LIBS asks for shared ones, and in the web build the object library page_glue
# (inkcraft::page_glue) and those of the machine's parts below, all named in the global property
# INK_WEB_OBJECT_LIBRARIES; gfx carries its public headers as header file sets
# (INK_GFX_HEADERS, and include/inkcraft/gfx.h that names them), and pc_private the include
# path and definition of the virtual PC's own headers, for its tests. The native builds' pc holds
# all of the machine, with the headless and window hosts, and writes PNG files; the web build's
# (EMSCRIPTEN) holds the web host and writes none, and its programs choose whether they have
# each of INK_WEB_MACHINE_PARTS: for each part, one of the object libraries pc_<part> (the part)
# and pc_no_<part> (its refusal), with the aliases inkcraft::pc_<part> and inkcraft::pc_no_<part>
# (inkcraft_add_web_program links one of each). COMPILE_OPTIONS go to the libraries' own sources
# only (the fuzz build's coverage).
include_guard(GLOBAL)

get_filename_component(INK_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The machine, its devices and DOS: every build.
set(INK_PC_SOURCES
    platform/dos.cpp
    platform/input_events.cpp
    platform/keyboard.cpp
    platform/mouse.cpp
    platform/pc.cpp
    platform/replace_file.cpp
    platform/video.cpp)
# Frames as PNG files (libpng); the web build has no PNG files and a request for one fails.
set(INK_PNG_SOURCES platform/png.cpp)
set(INK_NO_PNG_SOURCES platform/png_unavailable.cpp)

# DOS's directory search (the C++ library's file system code under it).
set(INK_DIRECTORY_SEARCH_SOURCES platform/dos_find.cpp)

# The hosts, a folder each under platform/hosts/. The headless host reads input scripts.
set(INK_HEADLESS_HOST_SOURCES platform/hosts/headless/headless.cpp platform/script.cpp)
# The window and web hosts show the picture through one RGBA scan-out.
set(INK_RGBA_SOURCES platform/rgba_picture.cpp)
set(INK_WINDOW_HOST_SOURCES platform/hosts/window/window.cpp
                            platform/hosts/window/x11_connection.cpp ${INK_RGBA_SOURCES})  # SDL2
# The web host's keyboard is plain C++; the native unit tests compile it too.
set(INK_WEB_KEYS_SOURCES platform/hosts/web/web_keys.cpp)
set(INK_WEB_HOST_SOURCES platform/hosts/web/web.cpp ${INK_WEB_KEYS_SOURCES}
                         ${INK_RGBA_SOURCES})
# What a web program may go without, each part with the stand-in that refuses it, in
# INK_NO_<PART>_SOURCES: the headless host (the pages' programs run on the page's host), and
# the directory search (for a program that never lists a directory).
set(INK_WEB_MACHINE_PARTS headless_host directory_search)
set(INK_NO_HEADLESS_HOST_SOURCES platform/hosts/headless/no_headless.cpp)
set(INK_NO_DIRECTORY_SEARCH_SOURCES platform/no_directory_search.cpp)
# What every program's module exports to its page besides main (the picture's size, ending it,
# keys and buttons): linked into each by inkcraft_add_web_program (cmake/web_program.cmake).
set(INK_PAGE_GLUE_SOURCES platform/hosts/web/page_glue.cpp)

# The graphics library; it talks only to the virtual PC.
set(INK_GFX_SOURCES
    gfx/error.cpp
    gfx/display/back_buffer.cpp
    gfx/display/default_palette.cpp
    gfx/display/palette.cpp
    gfx/display/palette_effects.cpp
    gfx/display/screen.cpp
    gfx/display/screenshot.cpp
    gfx/display/vesa.cpp
    gfx/files/archive.cpp
    gfx/files/carried_recording.cpp
    gfx/files/data_files.cpp
    gfx/files/directory.cpp
    gfx/files/pen_check.cpp
    gfx/files/pen_file.cpp
    gfx/files/sprite_bank.cpp
    gfx/input/console.cpp
    gfx/input/events.cpp
    gfx/input/keyboard.cpp
    gfx/input/mouse.cpp
    gfx/raster/lines.cpp
    gfx/raster/panels.cpp
    gfx/raster/pcx.cpp
    gfx/raster/pcx_save.cpp
    gfx/raster/primitives.cpp
    gfx/raster/sprites.cpp
    gfx/raster/transitions.cpp
    gfx/text/entry.cpp
    gfx/text/fonts.cpp
    gfx/text/hangul.cpp
    gfx/text/text.cpp
    gfx/time/clock.cpp
    gfx/window/window.cpp)
# Its public headers, all that a program of its own includes; include/inkcraft/gfx.h names
# every one.
set(INK_GFX_HEADERS
    gfx/error.h
    gfx/display/back_buffer.h
    gfx/display/palette.h
    gfx/display/palette_effects.h
    gfx/display/screen.h
    gfx/display/screenshot.h
    gfx/display/vesa.h
    gfx/files/archive.h
    gfx/files/carried_recording.h
    gfx/files/data_files.h
    gfx/files/directory.h
    gfx/files/pen_check.h
    gfx/files/pen_file.h
    gfx/files/sprite_bank.h
    gfx/input/console.h
    gfx/input/events.h
    gfx/input/keyboard.h
    platform/key_table.h
    gfx/input/mouse.h
    gfx/raster/panels.h
    gfx/raster/pcx.h
    gfx/raster/primitives.h
    gfx/raster/sprites.h
    gfx/raster/transitions.h
    gfx/text/entry.h
    gfx/text/fonts.h
    gfx/text/hangul.h
    gfx/text/johab.h
    gfx/text/text.h
    gfx/time/clock.h
    gfx/window/window.h)

# The native builds' hosts need SDL2 (window) and libpng.
if(NOT EMSCRIPTEN)
    find_package(SDL2 REQUIRED CONFIG)
    find_package(PNG REQUIRED)
endif()

# Absolute paths of sources listed above, from the variable named `list`, into `out`.
function(ink_sources out list)
    list(TRANSFORM ${list} PREPEND ${INK_ROOT}/ OUTPUT_VARIABLE sources)
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(ink_add_libraries)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "COMPILE_OPTIONS")
    if(EMSCRIPTEN)
        set(lists INK_PC_SOURCES INK_NO_PNG_SOURCES INK_WEB_HOST_SOURCES)
    else()
        set(lists INK_PC_SOURCES INK_PNG_SOURCES INK_DIRECTORY_SEARCH_SOURCES
                  INK_HEADLESS_HOST_SOURCES INK_WINDOW_HOST_SOURCES)
    endif()
    set(pc_sources)
    foreach(list IN LISTS lists)
        ink_sources(sources ${list})
        list(APPEND pc_sources ${sources})
    endforeach()

    # The virtual PC's own headers (platform/private/platform/: devices.h, host.h) are on the
    # include path of its sources and of the tests that link pc_private, of nothing else; each
    # refuses to be included without INK_PC_PRIVATE, so not even its path in the tree reaches
    # it from gfx/ or a program.
    add_library(pc_private INTERFACE)
    target_include_directories(pc_private INTERFACE ${INK_ROOT}/platform/private)
    target_compile_definitions(pc_private INTERFACE INK_PC_PRIVATE)

    add_library(pc ${pc_sources})
    add_library(inkcraft::pc ALIAS pc)
    target_include_directories(pc PUBLIC $<BUILD_INTERFACE:${INK_ROOT}>)
    target_link_libraries(pc PRIVATE $<BUILD_INTERFACE:pc_private>)
    target_compile_features(pc PUBLIC cxx_std_20)
    target_compile_options(pc PRIVATE ${arg_COMPILE_OPTIONS})
    if(NOT EMSCRIPTEN)
        target_link_libraries(pc PRIVATE SDL2::SDL2 PNG::PNG)
    endif()

    ink_sources(gfx_sources INK_GFX_SOURCES)
    add_library(gfx ${gfx_sources})
    # What a program links as inkcraft::gfx: the library and whatever the build must make
    # before a program can run on it (the data files; gfx cannot wait for those itself, as
    # their generators link it).
    add_library(gfx_program INTERFACE)
    target_link_libraries(gfx_program INTERFACE gfx)
    add_library(inkcraft::gfx ALIAS gfx_program)
    # Its headers, and <inkcraft/gfx.h>, the one header a program includes: the file sets'
    # folders are on the include path of whatever links gfx.
    ink_sources(gfx_headers INK_GFX_HEADERS)
    target_sources(gfx PUBLIC FILE_SET HEADERS BASE_DIRS ${INK_ROOT} FILES ${gfx_headers})
    target_sources(gfx PUBLIC FILE_SET umbrella TYPE HEADERS BASE_DIRS ${INK_ROOT}/include
                   FILES ${INK_ROOT}/include/inkcraft/gfx.h)
    target_link_libraries(gfx PUBLIC pc)
    target_compile_options(gfx PRIVATE ${arg_COMPILE_OPTIONS})

    if(EMSCRIPTEN)
        # Objects, so that every function it exports reaches the module although no C++ calls it.
        ink_sources(glue_sources INK_PAGE_GLUE_SOURCES)
        add_library(page_glue OBJECT ${glue_sources})
        add_library(inkcraft::page_glue ALIAS page_glue)
        target_link_libraries(page_glue PUBLIC pc)
        set_property(GLOBAL APPEND PROPERTY INK_WEB_OBJECT_LIBRARIES page_glue)
        # Each part a program may go without, and its refusal: objects, as the machine calls
        # whichever of the two a program links.
        foreach(part IN LISTS INK_WEB_MACHINE_PARTS)
            string(TOUPPER ${part} PART)
            ink_sources(with INK_${PART}_SOURCES)
            ink_sources(without INK_NO_${PART}_SOURCES)
            add_library(pc_${part} OBJECT ${with})
            add_library(pc_no_${part} OBJECT ${without})
            foreach(library pc_${part} pc_no_${part})
                add_library(inkcraft::${library} ALIAS ${library})
                target_link_libraries(${library} PUBLIC pc PRIVATE $<BUILD_INTERFACE:pc_private>)
                target_compile_options(${library} PRIVATE ${arg_COMPILE_OPTIONS})
                set_property(GLOBAL APPEND PROPERTY INK_WEB_OBJECT_LIBRARIES ${library})
            endforeach()
        endforeach()
    endif()
endfunction()
