// Finding the programs' data files: the working directory, then the installed data folder.
#include "gfx/files/data_files.h"

#include <unistd.h>

#include <climits>
#include <string>

#ifndef INK_DATA_RELATIVE
#define INK_DATA_RELATIVE "../share/inkcraft"
#endif

namespace {

// The data folder beside the running program, or "" when the program's path is unknown. A
// build whose programs have no path of their own (the web build) names the folder outright.
std::string installed_data_dir() {
#ifdef INK_DATA_ABSOLUTE
    return INK_DATA_ABSOLUTE;
#endif
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    std::string path(exe);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash) + "/" INK_DATA_RELATIVE;
}

}  // namespace

std::string data_file_path(const char* name) {
    if (access(name, R_OK) == 0) return name;
    std::string dir = installed_data_dir();
    if (!dir.empty()) {
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return name;
}

std::FILE* open_data_file(const char* name) {
    return std::fopen(data_file_path(name).c_str(), "rb");
}
