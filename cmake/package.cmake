# The installed library and the Debian package.
#
# `cmake --install` puts the programs in bin/, their data in share/inkcraft/ and, for programs
# of one's own, the library gfx with the virtual PC under it in lib/, its headers under
# include/inkcraft/ (<inkcraft/gfx.h> names them all), the CMake package inkcraft (target
# inkcraft::gfx) and the pkg-config file inkcraft-gfx.pc. `make package` (cpack) makes a
# Debian package of the same files.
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
    list(APPEND targets page_glue)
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
            COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/man_page.sh $<TARGET_FILE:${program}>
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

# The Debian package: everything above, in one package, under the prefix this build was
# configured for (the library looks for its data there).
set(INK_PACKAGE_MAINTAINER "inkcraft maintainers <inkcraft@invalid>"
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkcraft)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "record and replay pen animations, and their graphics library")
list(JOIN INK_PROGRAMS ", " program_names)
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "inkcraft records the path of a pen drawn with the mouse on a 640 x 480, 256-colour screen "
    "and replays it stroke by stroke. Its programs: ${program_names}. "
    "They run on a small virtual DOS PC shown in a window "
    "(SDL2) or headless. The package also holds the graphics library they are built on, gfx, for "
    "programs of one's own: static library, headers, CMake package inkcraft and pkg-config file "
    "inkcraft-gfx.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${INK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The programs' libraries as dpkg-shlibdeps finds them; building against the library needs the
# development files of its own dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-dev, libpng-dev, pkg-config")
include(CPack)
