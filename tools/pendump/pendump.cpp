// pendump FILE: prints a pen recording as text, one sample per line ("x y flag").
#include <cstdio>

#include "apps/command_line.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"

namespace {

// The header's name field up to its zero byte, as one word: a space, a comma, a backslash or
// any byte that is not printable ASCII is written as \xHH, so that no name breaks the line.
void print_name() {
    for (size_t i = 0; i < sizeof pen_header.name && pen_header.name[i]; ++i) {
        const uint8_t c = pen_header.name[i];
        if (c > ' ' && c < 0x7F && c != ',' && c != '\\') {
            std::putchar(c);
        } else {
            std::printf("\\x%02X", unsigned(c));
        }
    }
}

const ProgramUsage USAGE{.name = "pendump",
                         .synopsis = "FILE.pen",
                         .about =
                             "Prints a pen recording as text: a line naming it, then one sample\n"
                             "(x y flag) per line.\n",
                         .min_names = 1,
                         .max_names = 1,
                         .names = "one pen recording"};

int dump(const CommandLine& line) {
    const char* name = line.names[0].c_str();
    if (load_pen_file_saying(name) != 0) return 1;
    const uint32_t n = pen_header_count();
    std::printf("# name ");
    print_name();
    std::printf(", %u samples\n", n);
    for (uint32_t i = 0; i < n; ++i) {
        std::printf("%d %d %u\n", int32_t{pen_records[i].x}, int32_t{pen_records[i].y},
                    unsigned(pen_records[i].flag));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, dump);
}
