// The display as the maker and the player use it.
#include <cerrno>
#include <cstdio>
#include <string>

#include "apps/pen/pen.h"
#include "gfx/display/screen.h"
#include "gfx/files/data_files.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/mouse.h"

int open_pen_display() {
    // Said in text mode: without its data a program would show blank buttons or no pen.
    std::string missing;
    if (!find_data_files(missing)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, missing.c_str());
        return -1;
    }
    return open_pen_display_found();
}

int open_pen_display_found(int* sprite_bank) {
    if (sprite_bank) *sprite_bank = -1;
    if (gfx_open(PEN_DISPLAY_MODE) != 0) {
        // The card may have switched into a mode that was then refused (no usable mode
        // information): the program ending on this failure must leave it in text mode.
        gfx_close();
        return -1;
    }
    // Over the picture of the mode, in mouse units of half a pixel.
    mouse_init(2 * screen.width, 2 * screen.height);
    mouse_set_pos(screen.width, screen.height);
    const int loaded = load_sprite_bank(data_file_path("pen.ani").c_str());
    if (sprite_bank) *sprite_bank = loaded;
    return 0;
}
