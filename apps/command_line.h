// What every program of the project answers on its command line besides its own arguments:
// --help and --version, and its usage when it is called wrongly.
#pragma once

#include <cstdio>
#include <cstring>

// The version of the project, set once in the top-level CMakeLists.txt.
#ifndef INK_VERSION
#error "INK_VERSION must come from the build (the CMake project version)"
#endif

struct ProgramUsage {
    const char* name;      // the program's name, "inkshow"
    const char* synopsis;  // what follows the name on a right call, "FILE.pen"; "" for nothing
    const char* about;     // what the program does, one or more lines each ending in "\n"
};

// "NAME VERSION", the answer to --version.
inline void print_version(const char* name) {
    std::printf("%s %s\n", name, INK_VERSION);
}

// "usage: NAME SYNOPSIS", the first line of --help and of a wrong call's answer.
inline void print_usage_line(std::FILE* out, const ProgramUsage& u) {
    std::fprintf(out, "usage: %s%s%s\n", u.name, *u.synopsis ? " " : "", u.synopsis);
}

// When the only argument is --help or --version: its answer on standard output, and true (the
// program then ends with status 0). A program that takes options of its own answers them itself.
inline bool answer_help_or_version(int argc, char** argv, const ProgramUsage& u) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        print_version(u.name);
        return true;
    }
    if (std::strcmp(argv[1], "--help") != 0) return false;
    print_usage_line(stdout, u);
    std::fputs(u.about, stdout);
    std::printf("  --help     show this text\n  --version  show the version\n");
    return true;
}

// A wrong call: one line on standard error, the cause when there is one to name, then the usage;
// the status to end with, 2.
inline int usage_error(const ProgramUsage& u, const char* cause = nullptr) {
    if (cause) std::fprintf(stderr, "%s: %s; ", u.name, cause);
    std::fprintf(stderr, "usage: %s%s%s   (%s --help says more)\n", u.name, *u.synopsis ? " " : "",
                 u.synopsis, u.name);
    return 2;
}

// An argument that looks like an option, which a program without options cannot mean as a name.
inline bool looks_like_option(const char* arg) {
    return arg[0] == '-' && arg[1] != '\0';
}
