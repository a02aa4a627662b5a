# The data files the programs read, named once: in the library's table of them, DATA_FILES in
# gfx/files/data_files.h, one a line. This reads their names from there into INK_DATA_FILES,
# for the native install and the web build's modules; a change to the table configures again.
#   include(<root>/cmake/data_files.cmake)
set(_ink_data_table ${CMAKE_CURRENT_LIST_DIR}/../gfx/files/data_files.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ink_data_table})
file(STRINGS ${_ink_data_table} _ink_data_rows REGEX "^ *{\"[^\"]+\", DataFileKind::")
set(INK_DATA_FILES)
foreach(row IN LISTS _ink_data_rows)
    string(REGEX REPLACE "^ *{\"([^\"]+)\".*" "\\1" name "${row}")
    list(APPEND INK_DATA_FILES ${name})
endforeach()
if(NOT INK_DATA_FILES)
    message(FATAL_ERROR "No data file named in ${_ink_data_table}")
endif()
