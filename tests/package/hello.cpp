// A program of one's own on the installed library: it opens the display, draws a panel, Korean
// and Latin text and the pen sprite from the library's data, presents the frame and ends.
// Exit status 0 when the data files were found and the display opened, else 1.
#include <inkcraft/gfx.h>

#include <cstdio>
#include <string>

int main() {
    std::string missing;
    if (!find_data_files(missing)) {
        std::fprintf(stderr, "hello: %s\n", missing.c_str());
        return 1;
    }
    if (gfx_open(0x101) != 0) return 1;
    clear_back(1);
    fill_rect(20, 20, 219, 119, 4);
    draw_text(40, 60, 0, 15, "%s %d", johab("안녕").data(), 42);
    if (load_sprite_bank(data_file_path("pen.ani").c_str()) != 1) {
        gfx_close();
        return 1;
    }
    blit_sprite(300, 200, sprite_bank.width[0], sprite_bank.height[0], sprite_bank.pixels[0]);
    present();
    free_sprite_bank();
    gfx_close();
    return 0;
}
