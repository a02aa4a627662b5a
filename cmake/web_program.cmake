# A program on the library as a page's WebAssembly module, run there by web/program-run.js:
#   include(<root>/cmake/web_program.cmake)
#   inkcraft_add_web_program(target [EXPORT_NAME name] [SITE_DIR dir])
# links `target` (an executable on gfx) as an ES module whose factory is `name` (by default
# the target's name), into
# `dir` of the site (the site itself by default) as <output name>.js and .wasm. The module
# starts with the page's call of main, sleeps in the program's waits, holds the data files
# the library reads and exports what every page asks besides main (page_exports). Web build
# only; INK_WEB_SITE, INK_WEB_DATA_EMBED and INK_WEB_DATA_FILES come from web/CMakeLists.txt.
include_guard(GLOBAL)

set(INK_WEB_LINK_OPTIONS
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sMODULARIZE -sEXPORT_ES6 -sENVIRONMENT=web
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
    -sEXPORTED_RUNTIME_METHODS=FS,ENV,ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free)

function(inkcraft_add_web_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORT_NAME;SITE_DIR" "")
    if(NOT arg_EXPORT_NAME)
        set(arg_EXPORT_NAME ${target})
    endif()
    set(dir ${INK_WEB_SITE})
    if(arg_SITE_DIR)
        set(dir ${INK_WEB_SITE}/${arg_SITE_DIR})
    endif()
    target_link_libraries(${target} PRIVATE page_exports)
    target_link_options(${target} PRIVATE ${INK_WEB_LINK_OPTIONS} ${INK_WEB_DATA_EMBED}
                        -sEXPORT_NAME=${arg_EXPORT_NAME})
    set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${dir})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${INK_WEB_DATA_FILES})
endfunction()
