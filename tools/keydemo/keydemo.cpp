// A small demonstration of the keyboard interrupt handler: nine squares, lit while their key is
// held (Up, Down, Left, Right, Alt, Ctrl, Space, Enter, Esc). Releasing Esc ends it.
//
// Ends with status 0, or 1 if any key reached the console while the handler was installed or
// the display cannot be opened; 2 for a wrong call, as every program.
#include <cstdio>

#include "apps/command_line.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/input/console.h"
#include "gfx/input/keyboard.h"
#include "gfx/raster/primitives.h"

namespace {

const ProgramUsage USAGE{
    .name = "keydemo",
    .synopsis = "",
    .about =
        "Shows nine squares, lit while their key is held (Up, Down, Left, Right, Alt, Ctrl,\n"
        "Space, Enter, Esc), through the keyboard interrupt handler. Releasing Esc ends it.\n"
        "Ends with status 1 if a key reached the console meanwhile, or if the display cannot be\n"
        "opened.\n"};

int demo(const CommandLine&) {
    if (gfx_open(0x101) != 0) return 1;
    kbd_install();
    bool console_heard = false;
    // Esc's break code: the release has arrived. A press and release can both come between
    // two frames, so the flag alone could miss it.
    while (!key_state[0x81] && !quit_requested()) {
        const volatile int32_t* flags[] = {
            &key_flags.key_up,    &key_flags.key_down,  &key_flags.key_left,
            &key_flags.key_right, &key_flags.key_alt,   &key_flags.key_ctrl,
            &key_flags.key_space, &key_flags.key_enter, &key_flags.key_esc};
        clear_back(0);
        for (int i = 0; i < 9; ++i) fill_box(8 + 64 * i, 8, 48, 48, *flags[i] ? 15 : 8);
        present();
        if (key_waiting()) console_heard = true;
    }
    kbd_remove();
    gfx_close();
    if (console_heard) std::fprintf(stderr, "keydemo: a key reached the console\n");
    return console_heard ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, demo);
}
