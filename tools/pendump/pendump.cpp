// pendump FILE: prints a pen recording as text, one sample per line ("x y flag").
#include <cstdio>

#include "gfx/files/pen_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pendump FILE.pen\n");
        return 2;
    }
    if (load_pen_file(argv[1]) != 0) {
        std::fprintf(stderr, "pendump: cannot read %s\n", argv[1]);
        return 1;
    }
    char name[14] = {};
    for (int i = 0; i < 13 && pen_header.name[i]; ++i) name[i] = char(pen_header.name[i]);
    const uint32_t n = pen_header_count();
    std::printf("# name %s, %u samples\n", name, n);
    for (uint32_t i = 0; i < n; ++i) {
        std::printf("%d %d %u\n", int32_t{pen_records[i].x}, int32_t{pen_records[i].y},
                    unsigned(pen_records[i].flag));
    }
    return 0;
}
