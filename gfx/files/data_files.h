// Where the programs' own data files (fonts, pen sprite bank) are found.
#pragma once

#include <cstdio>
#include <string>

#include "../text/hangul.h"  // wherever the headers are installed

// What a whole copy of a data file is: a font is raw glyph sets read to their exact size; a
// sprite bank must load whole and hold a sprite.
enum class DataFileKind { font, sprite_bank };
struct DataFile {
    const char* name;
    DataFileKind kind;
    long bytes;  // a font's size
};
// The data files the programs that open the display read, one a line. The build reads their
// names from these lines (cmake/data_files.cmake): it installs these files and packs them into
// the web build's modules.
inline constexpr DataFile DATA_FILES[] = {
    {"hangul.fnt", DataFileKind::font, HANGUL_FONT_BYTES},
    {"english.fnt", DataFileKind::font, LATIN_FONT_BYTES},
    {"pen.ani", DataFileKind::sprite_bank, 0},
};

// The path under which data file `name` is found: the first place of the search that holds a
// whole copy of it. The search: the working directory first, as the system was designed; the
// folder the program named (set_data_dir); the folder the environment's INK_DATA_DIR names; the
// data folder beside the program (../share/inkcraft from the executable); the data folder of
// the package the program was built against (INK_PACKAGE_DATA_DIR, below); the data folder
// beside a shared library, wherever it was loaded from; and last the data folder of the prefix
// the library was configured for. A copy that is there but not whole (a font of the wrong
// size, a sprite bank that is not whole or holds no sprite, a directory) is passed over.
// Returns `name` itself when no place holds a whole copy.
std::string data_file_path(const char* name);
// Opens data file `name` for binary reading from the first place that holds a whole copy; null
// if none.
std::FILE* open_data_file(const char* name);

// Looks for every file of DATA_FILES, as data_file_path does, and says on standard error, one line
// each, which copies it passes over. True when each has a whole copy; false, with `missing` saying
// which file has none and where it was looked for, when one has not.
bool find_data_files(std::string& missing);
// Where the search looks, as a message says it: "in the working directory, in /a or in /b".
std::string data_search_places();

// Names a data folder of the program's own, searched right after the working directory; null or
// "" forgets it.
void set_data_dir(const char* dir);

// The data folder of the package a program is built against: the CMake package and the
// pkg-config file define INK_PACKAGE_DATA_DIR as its path (plain, unquoted, so that it passes
// through a shell unharmed), found from where the package lies, and this header hands it over
// before main. Returns true.
bool set_package_data_dir(const char* dir);
#ifdef INK_PACKAGE_DATA_DIR
// The path is made a string here; names the system predefines (linux, unix) are kept from
// turning into numbers inside it.
#pragma push_macro("linux")
#pragma push_macro("unix")
#undef linux
#undef unix
#define INK_PACKAGE_DATA_DIR_TEXT_(path) #path
#define INK_PACKAGE_DATA_DIR_TEXT(path) INK_PACKAGE_DATA_DIR_TEXT_(path)
namespace ink_data_detail {
[[maybe_unused]] static const bool package_data_dir_given =
    set_package_data_dir(INK_PACKAGE_DATA_DIR_TEXT(INK_PACKAGE_DATA_DIR));
}  // namespace ink_data_detail
#undef INK_PACKAGE_DATA_DIR_TEXT
#undef INK_PACKAGE_DATA_DIR_TEXT_
#pragma pop_macro("unix")
#pragma pop_macro("linux")
#endif
