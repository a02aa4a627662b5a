// A small demonstration of the display: colour bars of the default palette until a key is
// pressed or the window is closed.
#include <cstdio>

#include "apps/command_line.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/input/console.h"

namespace {

const ProgramUsage USAGE{
    .name = "inkdemo",
    .synopsis = "",
    .about =
        "Shows colour bars of the default palette until a key is pressed or the window is\n"
        "closed.\n"};

int demo(const CommandLine&) {
    if (gfx_open(0x101) != 0) return 1;
    // Four bands of text colours across the top half, all 256 colours below.
    const int bands[] = {1, 4, 10, 14};
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            int c = y < screen.height / 2 ? bands[x * 4 / screen.width]
                                          : (x * 16 / screen.width) + 16 * ((y - 240) * 16 / 240);
            screen.back[screen.rows[y] + x] = static_cast<uint8_t>(c);
        }
    }
    while (!quit_requested()) {
        present();
        if (key_waiting()) {
            read_key();
            break;
        }
    }
    gfx_close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, demo);
}
