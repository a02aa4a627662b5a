// A program in a mode other than the programs' 640 x 480: 800 x 600, red, with a white box at
// (700, 500)-(779, 579). A key (or closing the window) ends it.
#include <inkcraft/gfx.h>

int main() {
    if (gfx_open(0x103) != 0) return 1;
    clear_back(4);
    fill_rect(700, 500, 779, 579, 15);
    while (!quit_requested()) {
        present();
        if (key_waiting()) break;
    }
    gfx_close();
    return 0;
}
