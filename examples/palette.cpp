// The palette: a fade in from black, colours cycling through a range of entries, and darkening
// through the darken table. A key fades out and ends.
#include <inkcraft/gfx.h>
#include <algorithm>
#include <cmath>

namespace {

constexpr int CYCLE_FIRST = 32, CYCLE_COUNT = 16;  // the entries that cycle
constexpr int FADE_FRAMES = 60;

// Entries 32-47 become one smooth loop, deep blue to pale cyan and back, so that rings of
// successive entries flow without a seam as the loop turns.
void make_cycle_colours() {
    for (int i = 0; i < CYCLE_COUNT; ++i) {
        const double t = 0.5 + 0.5 * std::cos(i * 2 * M_PI / CYCLE_COUNT);
        uint8_t* rgb = current_palette + 3 * (CYCLE_FIRST + i);
        rgb[0] = static_cast<uint8_t>(4 + 40 * t * t);
        rgb[1] = static_cast<uint8_t>(10 + 50 * t);
        rgb[2] = static_cast<uint8_t>(30 + 33 * t);
    }
}

void draw_scene() {
    clear_back(0);
    text_panel(0, 0, 639, 23, 15, 1, 15,
               johab("팔레트: 페이드, 순환, 어둡게 - fade, cycle, darken").data());
    // Left: rings in the cycling entries.
    for (int y = 40; y < 464; ++y) {
        for (int x = 16; x < 312; ++x) {
            const double d = std::sqrt(double((x - 164) * (x - 164) + (y - 252) * (y - 252)));
            screen.back[screen.rows[y] + x] =
                static_cast<uint8_t>(CYCLE_FIRST + int(d / 6) % CYCLE_COUNT);
        }
    }
    // Right: all 256 entries; row 2 of the chart cycles with the rings.
    for (int c = 0; c < 256; ++c) fill_box(328 + 18 * (c % 16), 40 + 18 * (c / 16), 17, 17, c);
    // A panel with a shadow: the chart under it goes through the darken table.
    darken_rect(384, 228, 615, 291);
    text_panel(372, 216, 603, 279, 15, 8, 15, johab("어둡게 darken_rect").data());
    draw_text(328, 344, 0, 7, "left: entries %d-%d cycle", CYCLE_FIRST,
              CYCLE_FIRST + CYCLE_COUNT - 1);
    draw_text(328, 368, 0, 7, "fade: palette_brightness");
    draw_text(328, 392, 0, 7, "darken: the darken table");
    draw_text(328, 440, 0, 7, "%s", johab("아무 키나 누르면 끝납니다").data());
}

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    make_cycle_colours();
    draw_scene();
    int ending = -1;  // the frame the fade out began
    for (int frame = 0;; ++frame) {
        if (frame % 4 == 0) {  // one step of the loop every four frames
            uint8_t* first = current_palette + 3 * CYCLE_FIRST;
            std::rotate(first, first + 3, first + 3 * CYCLE_COUNT);
        }
        int level = std::min(100, frame * 100 / FADE_FRAMES);
        if (ending >= 0) level = std::max(0, 100 - (frame - ending) * 100 / FADE_FRAMES);
        palette_brightness(level);  // the current palette scaled; itself unchanged
        present();
        if (ending >= 0 && level == 0) break;
        if (ending < 0 && (quit_requested() || key_waiting())) {
            if (key_waiting()) read_key();
            ending = frame;
        }
    }
    gfx_close();
    return 0;
}
