// Finding the programs' data files: the working directory, the folders a program or its user
// names, the data folder beside the program, that of the package it was built against, that
// beside the shared library, then the library's configured data folder.
#include "gfx/files/data_files.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/error.h"
#include "gfx/files/sprite_bank.h"
#include "platform/shown_name.h"

#ifndef INK_DATA_RELATIVE
#define INK_DATA_RELATIVE "../share/inkcraft"
#endif

namespace {

// The data folder beside the running program, or "" when the program's path is unknown (the
// web build's programs have none).
std::string beside_program_dir() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    std::string path(exe);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash) + "/" INK_DATA_RELATIVE;
}

// The data folder of the library's own installation, fixed when it was built: a program
// installed anywhere else still finds the library's files. "" when the build names none.
std::string installed_data_dir() {
#ifdef INK_DATA_INSTALLED
    return INK_DATA_INSTALLED;
#else
    return "";
#endif
}

// The data folder beside the shared library this code was loaded from; "" for a static one,
// which is part of the program.
std::string beside_library_dir() {
#ifdef INK_DATA_FROM_LIBRARY
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&data_file_path), &info) == 0 || info.dli_fname == nullptr)
        return "";
    std::string path(info.dli_fname);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash) + "/" INK_DATA_FROM_LIBRARY;
#else
    return "";
#endif
}

// The folders named by the program and by the package it was built against, both constant
// initialised: the package's is set before main, in whatever order the program's objects start.
std::string program_data_dir;
const char* package_data_dir = nullptr;

std::string or_empty(const char* s) {
    return s ? s : "";
}

// True when the two paths name one folder.
bool same_dir(const std::string& a, const std::string& b) {
    char real_a[PATH_MAX], real_b[PATH_MAX];
    return a == b || (::realpath(a.c_str(), real_a) && ::realpath(b.c_str(), real_b) &&
                      std::strcmp(real_a, real_b) == 0);
}

// The data folders of the search after the working directory, in order, each once (a program
// installed with the library finds several in one).
std::vector<std::string> data_dirs() {
    std::vector<std::string> dirs;
    for (const std::string& dir :
         {program_data_dir, or_empty(std::getenv("INK_DATA_DIR")), beside_program_dir(),
          or_empty(package_data_dir), beside_library_dir(), installed_data_dir()}) {
        if (dir.empty()) continue;
        std::string plain = std::filesystem::path(dir).lexically_normal().string();
        if (plain.size() > 1 && plain.back() == '/') plain.pop_back();
        bool known = false;
        for (const std::string& d : dirs) known = known || same_dir(d, plain);
        if (!known) dirs.push_back(plain);
    }
    return dirs;
}

// A regular file of exactly `bytes` bytes that this user may read.
bool file_of_size(const char* path, off_t bytes) {
    struct stat s {};
    return ::stat(path, &s) == 0 && S_ISREG(s.st_mode) && s.st_size == bytes &&
           ::access(path, R_OK) == 0;
}

// What a whole copy of `file` is, as a message says it: "a font of 11,520 bytes".
std::string what(const DataFile& file) {
    if (file.kind == DataFileKind::sprite_bank) return "a sprite bank holding the pen";
    // Grouped by appending (GCC 12 warns of a false overlap in std::string::insert here).
    const std::string digits = std::to_string(file.bytes);
    std::string said = "a font of ";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) said += ',';
        said += digits[i];
    }
    said += " bytes";
    return said;
}

const DataFile* data_file(const char* name) {
    for (const DataFile& f : DATA_FILES) {
        if (std::strcmp(f.name, name) == 0) return &f;
    }
    return nullptr;
}

bool whole(const DataFile* file, const char* path) {
    if (!file) return ::access(path, R_OK) == 0;  // not one of ours: any readable file
    if (file->kind == DataFileKind::font) return file_of_size(path, file->bytes);
    struct stat s {};
    return ::stat(path, &s) == 0 && S_ISREG(s.st_mode) && sprite_bank_file_whole(path);
}

// The places of the search, in order.
std::vector<std::string> places(const char* name) {
    std::vector<std::string> found{name};
    for (const std::string& dir : data_dirs()) found.push_back(dir + "/" + name);
    return found;
}

// The first whole copy of `name`, or "" when there is none; copies passed over are said on
// standard error when `say` is set.
std::string search(const char* name, bool say) {
    const DataFile* file = data_file(name);
    for (const std::string& path : places(name)) {
        if (whole(file, path.c_str())) return path;
        if (say && ::access(path.c_str(), F_OK) == 0) {
            gfx_message(GfxMessageStream::error, "passing over " + shown_name(path) +
                                                     ": it is not " +
                                                     (file ? what(*file) : "readable"));
        }
    }
    return "";
}

}  // namespace

std::string data_file_path(const char* name) {
    std::string path = search(name, false);
    return path.empty() ? name : path;
}

std::FILE* open_data_file(const char* name) {
    const std::string path = data_file_path(name);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        const int error = errno;
        const DataFile* file = data_file(name);
        gfx_set_error("cannot open " + shown_name(name) + ": no whole copy of it (" +
                      (file ? what(*file) : std::string("a readable file")) + ") " +
                      data_search_places() + " (" + std::strerror(error) + ")");
        errno = error;
    }
    return f;
}

bool find_data_files(std::string& missing) {
    for (const DataFile& f : DATA_FILES) {
        if (!search(f.name, true).empty()) continue;
        missing = std::string("no whole copy of ") + f.name + " (" + what(f) + ") " +
                  data_search_places();
        gfx_set_error(missing);
        return false;
    }
    return true;
}

std::string data_search_places() {
    std::string places = "in the working directory";
    const std::vector<std::string> dirs = data_dirs();
    for (size_t i = 0; i < dirs.size(); ++i)
        places += (i + 1 == dirs.size() ? " or in " : ", in ") + shown_name(dirs[i]);
    return places;
}

void set_data_dir(const char* dir) {
    program_data_dir = or_empty(dir);
}

bool set_package_data_dir(const char* dir) {
    package_data_dir = dir;
    return true;
}
