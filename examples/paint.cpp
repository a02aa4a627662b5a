// Painting with the mouse: the left button paints with the chosen colour, a click on a swatch
// chooses another, the right button clears the page. Esc ends it.
#include <inkcraft/gfx.h>
#include <cstring>

namespace {

constexpr int PAGE_BOTTOM = 439;  // the page is rows 0-439; the tool bar is under it
constexpr int SWATCHES[] = {0, 8, 7, 15, 4, 12, 6, 14, 2, 10, 3, 11, 1, 9, 5, 13};

int swatch_x(int i) {
    return 200 + 27 * i;
}

// A round brush three pixels wide from (x1, y1) to (x2, y2).
void brush_line(int x1, int y1, int x2, int y2, int colour) {
    for (int d = -1; d <= 1; ++d) {
        draw_line(x1 + d, y1, x2 + d, y2, colour);
        draw_line(x1, y1 + d, x2, y2 + d, colour);
    }
}

void draw_tool_bar(int chosen) {
    text_panel(0, PAGE_BOTTOM + 1, 639, 479, 15, 7, 0, "");
    draw_text(12, 452, TEXT_BOLD, 1, "%s", johab("그림판").data());
    for (int i = 0; i < 16; ++i) {
        if (SWATCHES[i] == chosen) fill_rect(swatch_x(i) - 3, 445, swatch_x(i) + 22, 474, 15);
        fill_rect(swatch_x(i) - 1, 447, swatch_x(i) + 20, 472, 0);
        fill_rect(swatch_x(i), 448, swatch_x(i) + 19, 471, SWATCHES[i]);
    }
    draw_text(72, 452, 0, 0, "%s", johab("오른쪽: 지우기").data());  // right button: clear
}

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    mouse_init(1280, 960);  // two mouse units per pixel
    mouse_set_pos(640, 480);
    fill_rect(0, 0, 639, PAGE_BOTTOM, 15);
    std::memcpy(screen.backdrop, screen.back, size_t(screen.size));  // the page lives here

    int colour = 1, last_x = -1, last_y = -1;  // last_x -1: no stroke going on
    while (!quit_requested()) {
        if (key_waiting() && read_key() == 27) break;
        mouse_read();
        const int x = mouse.x / 2, y = mouse.y / 2;
        std::memcpy(screen.back, screen.backdrop, size_t(screen.size));
        if (mouse.buttons & 2) fill_rect(0, 0, 639, PAGE_BOTTOM, 15);
        if ((mouse.buttons & 1) && y <= PAGE_BOTTOM) {
            brush_line(last_x < 0 ? x : last_x, last_x < 0 ? y : last_y, x, y, colour);
            last_x = x, last_y = y;
        } else {
            last_x = -1;
            for (int i = 0; i < 16; ++i) {
                const int sx = swatch_x(i);
                if ((mouse.buttons & 1) && point_in_rect(x, y, sx, 448, sx + 19, 471))
                    colour = SWATCHES[i];
            }
        }
        std::memcpy(screen.backdrop, screen.back, size_t(screen.size));
        draw_tool_bar(colour);
        // The pointer: a cross in black and white, open in the middle so the brush shows.
        for (int d = 3; d <= 7; ++d) {
            put_pixel(x - d, y, 0), put_pixel(x + d, y, 0), put_pixel(x, y - d, 0),
                put_pixel(x, y + d, 0);
            put_pixel(x - d, y + 1, 15), put_pixel(x + d, y + 1, 15);
            put_pixel(x + 1, y - d, 15), put_pixel(x + 1, y + d, 15);
        }
        put_pixel(x, y, colour);
        present();
    }
    gfx_close();
    return 0;
}
