# The reference, docs/api.md, and the cheat sheet, docs/cheatsheet.md, name everything the
# installed headers declare, each function as its header declares it, and a name left out or a
# declaration changed is caught.
foreach(check names catches)
    add_test(NAME api_doc_${check}
             COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/package/api_names.py
                     ${CMAKE_SOURCE_DIR} $<$<STREQUAL:${check},catches>:--catches>)
endforeach()
# Every C++ example of the reference compiles.
add_test(NAME api_doc_examples
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/package/api_examples.py
                 ${CMAKE_SOURCE_DIR} ${CMAKE_CXX_COMPILER})

# The library as a program of one's own gets it: configured for a prefix and installed there
# (shared), installed into another prefix and copied, its source tree added to a project as a
# subdirectory or by FetchContent, the Debian package that `make package` makes, unpacked, and
# the web build installed. Each builds the text example (examples/text.cpp) out of this tree and
# compares the frame it shows headless with its golden picture; against the installed and the
# Debian package, with find_package and with pkg-config, the catch example too, run from an
# empty folder. They test the package, which a sanitized build does not change.
if(INK_SANITIZE)
    return()
endif()

set(INK_PACKAGE_DIR "" CACHE PATH
    "Where make package leaves the Debian package, for its test (make passes it)")
set(INK_WEB_BUILD "" CACHE PATH
    "The web build (make web), whose library the web package test installs (make passes it)")
set(modes install subdirectory fetchcontent)
if(INK_PACKAGE_DIR)
    list(APPEND modes deb)
endif()
if(INK_WEB_BUILD)
    list(APPEND modes web)
endif()
foreach(mode IN LISTS modes)
    set(dir ${INK_PACKAGE_DIR})
    if(mode STREQUAL web)
        set(dir ${INK_WEB_BUILD})
    endif()
    add_test(NAME package_${mode}
             COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh ${mode}
                     ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/package-tests/${mode} ${dir})
    # emcmake's tools run under node with the module path make gives them; the browser's
    # screenshots go where the other browser tests' go.
    # The programs to find installed: ink_add_program's list.
    get_property(programs GLOBAL PROPERTY INK_PROGRAMS)
    list(JOIN programs " " programs)
    set(environment NODE_PATH=$ENV{NODE_PATH} INK_BUILD_DIR=${CMAKE_BINARY_DIR}
                    "INK_PROGRAMS=${programs}")
    set_tests_properties(package_${mode} PROPERTIES LABELS package TIMEOUT 900
                         ENVIRONMENT "${environment}")
endforeach()
