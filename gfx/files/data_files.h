// Where the programs' own data files (fonts, pen sprite bank) are found.
#pragma once

#include <cstdio>
#include <string>

// The path under which data file `name` is found: the working directory first, as the system
// was designed, then the data folder installed beside the programs (../share/inkcraft from the
// executable). Returns `name` itself when neither holds it.
std::string data_file_path(const char* name);
// Opens data file `name` for binary reading from the first place that holds it; null if none.
std::FILE* open_data_file(const char* name);
