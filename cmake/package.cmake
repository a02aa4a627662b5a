# The installed library and the Debian packages.
#
# `cmake --install` puts the programs in bin/ and their manual pages in share/man/man1/, their
# data in share/inkcraft/ and, for programs of one's own, the library gfx with the virtual PC
# under it in lib/, its headers under include/inkcraft/ (<inkcraft/gfx.h> names them all), the
# CMake package inkcraft (target inkcraft::gfx) and the pkg-config file inkcraft-gfx.pc.
# `make package` (cpack) makes Debian packages of the same files.
#
# In the web build it installs the library compiled to WebAssembly for programs of one's own
# in the browser: the library, its headers and the CMake package, whose
# inkcraft_add_web_program (cmake/web_program.cmake) makes a program a page, with the data
# files and the page's files that function puts in every module and page.
include(CMakePackageConfigHelpers)

# The headers keep the paths they have in this tree under include/inkcraft, so that their own
# #include "gfx/..." lines resolve with include/inkcraft on the include path, as
# <inkcraft/gfx.h> does with include. Both go to a user's include path.
set(INK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/inkcraft)
set(INK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/inkcraft)

# Installed names that say whose they are.
set_target_properties(pc PROPERTIES OUTPUT_NAME inkcraft-pc EXPORT_NAME pc)
set_target_properties(gfx PROPERTIES OUTPUT_NAME inkcraft-gfx EXPORT_NAME gfx)
if(BUILD_SHARED_LIBS)
    # The shared libraries' names change with the major version, which alone may break them.
    set_target_properties(pc gfx PROPERTIES VERSION ${PROJECT_VERSION}
                          SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH $ORIGIN)
endif()

set(targets gfx pc)
if(EMSCRIPTEN)
    get_property(objects GLOBAL PROPERTY INK_WEB_OBJECT_LIBRARIES)
    list(APPEND targets ${objects})
endif()
install(TARGETS ${targets} EXPORT inkcraft-targets
        ARCHIVE COMPONENT development
        OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/inkcraft COMPONENT development
        LIBRARY COMPONENT libraries NAMELINK_COMPONENT development
        FILE_SET HEADERS DESTINATION ${INK_INCLUDE_DIR} COMPONENT development
        FILE_SET umbrella DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT inkcraft-targets NAMESPACE inkcraft:: FILE inkcraftTargets.cmake
        DESTINATION ${INK_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/inkcraftConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/inkcraftConfig.cmake
                              INSTALL_DESTINATION ${INK_CMAKE_DIR})
# Semantic versions: a program built against one version builds against any later one of the
# same major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/inkcraftConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/inkcraftConfig.cmake
              ${PROJECT_BINARY_DIR}/inkcraftConfigVersion.cmake
        DESTINATION ${INK_CMAKE_DIR} COMPONENT development)
if(EMSCRIPTEN)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/web_program.cmake DESTINATION ${INK_CMAKE_DIR}
            RENAME inkcraftWebProgram.cmake COMPONENT development)
    install(FILES ${INK_WEB_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/inkcraft
            COMPONENT development)
    list(TRANSFORM INK_WEB_PAGE_FILES PREPEND ${INK_WEB_PAGE_SOURCE_DIR}/ OUTPUT_VARIABLE pages)
    install(FILES ${INK_WEB_PAGE_SOURCE_DIR}/program.html.in ${pages}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/inkcraft/web COMPONENT development)
    return()  # a program of one's own in the browser links through CMake only
endif()

# The programs: every one ink_add_program recorded for users (cmake/programs.cmake), each with
# its manual page, which help2man makes from the program's --help and --version and its include
# file docs/man/NAME.h2m (cmake/man_page.sh), into share/man/man1 of the build folder. A project
# that takes this tree in needs no help2man unless it asks for the pages.
get_property(INK_PROGRAMS GLOBAL PROPERTY INK_PROGRAMS)
install(TARGETS ${INK_PROGRAMS} COMPONENT programs)
option(INK_MAN_PAGES "Make and install the programs' manual pages (help2man)"
       ${PROJECT_IS_TOP_LEVEL})
if(INK_MAN_PAGES)
    find_program(HELP2MAN help2man REQUIRED)
    set(man_dir ${PROJECT_BINARY_DIR}/share/man/man1)
    file(MAKE_DIRECTORY ${man_dir})
    set(man_pages)
    foreach(program IN LISTS INK_PROGRAMS)
        set(include ${PROJECT_SOURCE_DIR}/docs/man/${program}.h2m)
        if(NOT EXISTS ${include})
            message(FATAL_ERROR "No ${include}: every program's manual page needs its NAME line")
        endif()
        add_custom_command(OUTPUT ${man_dir}/${program}.1.gz
            COMMAND ${CMAKE_COMMAND} -E env HELP2MAN=${HELP2MAN}
                    sh ${PROJECT_SOURCE_DIR}/cmake/man_page.sh $<TARGET_FILE:${program}>
                    ${include} ${man_dir}/${program}.1.gz
            DEPENDS ${program} ${include} ${PROJECT_SOURCE_DIR}/cmake/man_page.sh
            COMMENT "Manual page of ${program}" VERBATIM)
        list(APPEND man_pages ${man_dir}/${program}.1.gz)
    endforeach()
    add_custom_target(man_pages ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endif()

file(RELATIVE_PATH INK_PKGCONFIG_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" INK_PKGCONFIG_TO_PREFIX "${INK_PKGCONFIG_TO_PREFIX}")
# A static library's own dependencies are every user's, so plain --libs gives them; a shared
# one's are needed only for a static link.
if(BUILD_SHARED_LIBS)
    set(INK_PC_LIBS "-linkcraft-gfx")
    set(INK_PC_DEPENDENCIES "Libs.private: -linkcraft-pc\nRequires.private: sdl2 libpng")
else()
    set(INK_PC_LIBS "-linkcraft-gfx -linkcraft-pc")
    set(INK_PC_DEPENDENCIES "Requires: sdl2 libpng")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/inkcraft-gfx.pc.in ${PROJECT_BINARY_DIR}/inkcraft-gfx.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/inkcraft-gfx.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The Debian packages, of what is installed above under the prefix this build was configured
# for (the library looks for its data there), one a component, as Debian splits a program and
# its library: inkcraft (the programs, component programs), libinkcraft-dev (the static
# library, headers, CMake and pkg-config files, component development; a program on it does not
# pull the programs' FFmpeg libraries) and inkcraft-data (the data files both need, component
# data; the same on every architecture).
set(INK_PACKAGE_MAINTAINER "inkcraft maintainers <inkcraft@invalid>"
    CACHE STRING "The Debian packages' Maintainer field")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development data)
set(CPACK_PACKAGE_NAME inkcraft)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${INK_PACKAGE_MAINTAINER})
# The programs' libraries as dpkg-shlibdeps finds them; the packages' own dependencies on one
# another, of this very version, from the components' (cpack_add_component below).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME inkcraft)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
list(JOIN INK_PROGRAMS ", " program_names)
string(CONCAT CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "record and replay pen animations\n"
    "inkcraft records the path of a pen drawn with the mouse on a 640 x 480,\n"
    "256-colour screen and replays it stroke by stroke, on a small virtual DOS PC\n"
    "shown in a window (SDL2) or headless.\n"
    ".\n"
    "The programs: ${program_names}.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libinkcraft-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# What its CMake package and pkg-config file ask for: development files, which no library's
# symbols name, so that dpkg-shlibdeps cannot find them.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libsdl2-dev, libpng-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "pkg-config")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "inkcraft's graphics library on its virtual PC (development files)\n"
    "gfx draws on a 640 x 480, 256-colour screen of a small virtual DOS PC shown\n"
    "in a window (SDL2) or headless: shapes, sprites, PCX pictures, Korean and\n"
    "English text, palette effects, keyboard and mouse.\n"
    ".\n"
    "This package holds the static library, its headers (#include <inkcraft/gfx.h>,\n"
    "C++20), the CMake package inkcraft and the pkg-config file inkcraft-gfx.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME inkcraft-data)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
string(CONCAT CPACK_DEBIAN_DATA_DESCRIPTION
    "data files of inkcraft and its graphics library\n"
    "The fonts (made from GNU Unifont) and the pen sprite bank that the inkcraft\n"
    "programs and programs on its graphics library read at run time.")

# Every package's documentation folder holds the copyright file and the changelog a native
# Debian package carries, of this version, dated when it was configured (or SOURCE_DATE_EPOCH);
# they are the packages' alone, not in a plain `cmake --install`.
string(TIMESTAMP INK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in ${PROJECT_BINARY_DIR}/changelog
               @ONLY)
execute_process(COMMAND gzip -9n INPUT_FILE ${PROJECT_BINARY_DIR}/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian-copyright DESTINATION ${doc_dir}
            RENAME copyright COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
include(CPack)
cpack_add_component(data)
cpack_add_component(programs DEPENDS data)
cpack_add_component(development DEPENDS data)
