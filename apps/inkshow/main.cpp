// inkshow, the player: replays the pen recording file named on the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "apps/pen/pen.h"
#include "gfx/display/screen.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;  // nothing printed, the display left alone
    const char* name = argv[1];
    // The display is opened only for a file that can be read.
    std::FILE* f = std::fopen(name, "rb");
    int error = f ? 0 : errno;
    // A directory opens but cannot be read.
    if (f && std::fgetc(f) == EOF && std::ferror(f)) error = errno;
    if (f) std::fclose(f);
    if (error != 0) {
        std::fprintf(stderr, "inkshow: cannot open %s: %s\n", name, std::strerror(error));
        return 1;
    }
    if (open_pen_display() != 0) return 1;
    play_pen_file(name);
    gfx_close();
    return 0;
}
