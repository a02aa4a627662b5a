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
    if (gfx_open(PEN_DISPLAY_MODE) != 0) {
        // The card may have switched into a mode that was then refused (no usable mode
        // information): the program ending on this failure must leave it in text mode.
        gfx_close();
        return -1;
    }
    mouse_init(1280, 960);
    mouse_set_pos(640, 480);
    load_sprite_bank(data_file_path("pen.ani").c_str());
    return 0;
}
