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
// whole copy of it, the working directory first, as the system was designed, then the data
// folder beside the program (../share/inkcraft from the executable), then the data folder of
// the library's installation (share/inkcraft under the prefix it was configured for). A copy
// that is there but not whole (a font of the wrong size, a sprite bank that is not whole or
// holds no sprite, a directory) is passed over. Returns `name` itself when no place holds a
// whole copy.
std::string data_file_path(const char* name);
// Opens data file `name` for binary reading from the first place that holds a whole copy; null
// if none.
std::FILE* open_data_file(const char* name);

// Looks for every file of DATA_FILES, as data_file_path does, and says on standard error, one line
// each, which copies it passes over. True when each has a whole copy; false, with `missing` saying
// which file has none and where it was looked for, when one has not.
bool find_data_files(std::string& missing);
