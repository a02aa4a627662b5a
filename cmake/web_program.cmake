# A program on the library as a web page's WebAssembly module, which web/program-run.js runs:
#   inkcraft_add_web_program(target [EXPORT_NAME name] [SITE_DIR dir] [PAGE] [HEADLESS_HOST]
#                            [NO_DIRECTORY_SEARCH] [FILES file...])
# links `target` (an executable on inkcraft::gfx) as an ES module whose factory is `name` (by
# default the target's name), as <output name>.js and .wasm: into `dir` of the site
# INK_WEB_SITE when either is set, else where the target's runtime output goes. The module
# starts with the page's call of main, sleeps in the program's waits, holds the library's data
# files in its share folder and FILES in its working directory (a program's own data files,
# found first) and exports what every page asks besides main (inkcraft::page_glue). Its host is
# the page's; HEADLESS_HOST links the headless host as well, for a program that boots the
# machine under it itself (inkexport), else asking for that host fails to boot.
# NO_DIRECTORY_SEARCH leaves DOS's directory search out, for a program that never lists a
# directory (inkshow): its services then fail as unknown ones.
# PAGE writes the page that runs it beside it, <output name>.html, with the scripts and style
# sheet it loads. Emscripten builds only. The tree's web build (web/CMakeLists.txt) and the
# installed package (inkcraftConfig.cmake) set what it takes: INK_WEB_DATA_FILES, the data
# files, and INK_WEB_PAGE_SOURCE_DIR, the folder of the page's files.
include_guard(DIRECTORY)  # its settings are variables of the directories that include it

# Where the modules hold the data files; the web build of gfx looks for them there.
set(INK_WEB_DATA_DIR /share/inkcraft)
# The page's files: its template and what it loads.
set(INK_WEB_PAGE_FILES program-page.js program-run.js program-module.js type-field.js ink.css)

# A program sleeps only in the web host's waits, which the machine reaches through the host's
# virtual calls; so every function with a call through a pointer counts as one that may sleep,
# and carries the code that saves and restores its stack. These functions call through pointers
# that never lead to a wait (streams, the page's calls into the module, the machine's start and
# end): they and what only they reach go without it. Names as the module's name section gives
# them, `*` any text; a program adds its own to its target's property INK_WEB_NEVER_SLEEP
# (web/CMakeLists.txt does for the pen programs; one that links the C++ run-time's type checks
# adds "__cxxabiv1*").
set(INK_WEB_NEVER_SLEEP
    # The C library's files and formatted output, and the C++ run-time's.
    "*printf*" __vfprintf_internal pop_arg fclose fflush close_file __fseeko_unlocked
    __ftello_unlocked fread __fwritex "operator new*" "std::__2::__libcpp_allocate*"
    "*filesystem*"
    # JavaScript's calls of a function by its address (the page's events).
    "*dynCall_*"
    # The library's messages, and the machine's start and end (its host let go).
    "gfx_message*" "pc::machine()" "pc::(anonymous namespace)::at_exit()" __funcs_on_exit
    "pc::(anonymous namespace)::dismantle*" "*default_delete<pc::Host>*")

# Sized for the page: -Oz, the small allocator (a program allocates little once started), and
# 64-bit values passed to JavaScript as they are (BigInt), not split in two by glue.
set(INK_WEB_LINK_OPTIONS
    -Oz -sMALLOC=emmalloc
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sMODULARIZE -sEXPORT_ES6 -sENVIRONMENT=web -sTEXTDECODER=2 -sWASM_BIGINT
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
    -sEXPORTED_RUNTIME_METHODS=FS,ENV,ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free)

function(inkcraft_add_web_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "PAGE;HEADLESS_HOST;NO_DIRECTORY_SEARCH"
                          "EXPORT_NAME;SITE_DIR" "FILES")
    if(NOT arg_EXPORT_NAME)
        set(arg_EXPORT_NAME ${target})
    endif()
    if(INK_WEB_SITE OR arg_SITE_DIR)
        set(dir ${INK_WEB_SITE})
        if(arg_SITE_DIR)
            set(dir ${INK_WEB_SITE}/${arg_SITE_DIR})
        endif()
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
    endif()

    # The data files in the library's folder, the program's own in its working directory (the
    # page's program-run.js makes it /rec).
    set(embed)
    set(embedded)
    foreach(file IN LISTS INK_WEB_DATA_FILES)
        get_filename_component(name ${file} NAME)
        list(APPEND embed "SHELL:--embed-file ${file}@${INK_WEB_DATA_DIR}/${name}")
        list(APPEND embedded ${file})
    endforeach()
    foreach(file IN LISTS arg_FILES)
        get_filename_component(file ${file} ABSOLUTE)
        get_filename_component(name ${file} NAME)
        list(APPEND embed "SHELL:--embed-file ${file}@/rec/${name}")
        list(APPEND embedded ${file})
    endforeach()

    target_link_libraries(${target} PRIVATE inkcraft::page_glue)
    # One of each part of the machine a program may go without, or its refusal.
    if(arg_HEADLESS_HOST)
        target_link_libraries(${target} PRIVATE inkcraft::pc_headless_host)
    else()
        target_link_libraries(${target} PRIVATE inkcraft::pc_no_headless_host)
    endif()
    if(arg_NO_DIRECTORY_SEARCH)
        target_link_libraries(${target} PRIVATE inkcraft::pc_no_directory_search)
    else()
        target_link_libraries(${target} PRIVATE inkcraft::pc_directory_search)
    endif()
    set_property(TARGET ${target} PROPERTY INK_WEB_NEVER_SLEEP ${INK_WEB_NEVER_SLEEP})
    set(never_sleep ${CMAKE_CURRENT_BINARY_DIR}/${target}_never_sleep.txt)
    file(GENERATE OUTPUT ${never_sleep}
         CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},INK_WEB_NEVER_SLEEP>,\n>\n")
    target_link_options(${target} PRIVATE ${INK_WEB_LINK_OPTIONS} ${embed}
                        -sEXPORT_NAME=${arg_EXPORT_NAME} -sASYNCIFY_REMOVE=@${never_sleep})
    set_target_properties(${target} PROPERTIES SUFFIX ".js")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${embedded} ${never_sleep})

    if(arg_PAGE)
        # Beside the module: where its runtime output goes (single-configuration generators).
        get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
        if(NOT dir)
            set(dir ${CMAKE_CURRENT_BINARY_DIR})
        endif()
        get_target_property(INK_PROGRAM ${target} OUTPUT_NAME)
        if(NOT INK_PROGRAM)
            set(INK_PROGRAM ${target})
        endif()
        configure_file(${INK_WEB_PAGE_SOURCE_DIR}/program.html.in ${dir}/${INK_PROGRAM}.html
                       @ONLY)
        # The scripts and style sheet, once for every page of the folder.
        string(MD5 folder "${dir}")
        set(files inkcraft_page_files_${folder})
        if(NOT TARGET ${files})
            set(copies)
            foreach(file IN LISTS INK_WEB_PAGE_FILES)
                add_custom_command(OUTPUT ${dir}/${file}
                                   COMMAND ${CMAKE_COMMAND} -E copy
                                           ${INK_WEB_PAGE_SOURCE_DIR}/${file} ${dir}/${file}
                                   DEPENDS ${INK_WEB_PAGE_SOURCE_DIR}/${file} VERBATIM)
                list(APPEND copies ${dir}/${file})
            endforeach()
            add_custom_target(${files} ALL DEPENDS ${copies})
        endif()
        add_dependencies(${target} ${files})
    endif()
endfunction()
