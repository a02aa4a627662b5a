#include "gfx/text/entry.h"

#include <algorithm>
#include <cstring>

#include "gfx/display/back_buffer.h"
#include "gfx/input/console.h"
#include "gfx/raster/panels.h"
#include "gfx/raster/primitives.h"
#include "gfx/text/text.h"
#include "gfx/time/clock.h"

char entry_buffer[ENTRY_BUFFER_BYTES];
char file_name[FILE_NAME_BYTES];

namespace {

constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_SPACE = 32;
constexpr int KEY_EXTENDED = 0;  // comes before the scan code of a key without a character
constexpr unsigned BLINK_MS = 50;
constexpr int CELL_WIDTH = 8;

// One blink of the cursor in the cell at x: shown, then hidden, each for 50 ms and presented.
void blink(int32_t x, int32_t y, int text_colour, int background) {
    draw_char(x, y, '_', text_colour);
    delay_ms(BLINK_MS);
    present();
    draw_char(x, y, '_', background);
    delay_ms(BLINK_MS);
    present();
}

}  // namespace

void text_entry(int32_t x, int32_t y, int text_colour, int background, int max) {
    std::memset(entry_buffer, 0, sizeof entry_buffer);
    max = std::clamp(max, 1, ENTRY_BUFFER_BYTES - 1);
    int i = 0;
    while (i < max) {
        const int32_t cell = x + CELL_WIDTH * i;
        while (!key_waiting()) {
            if (quit_requested()) return;
            blink(cell, y, text_colour, background);
        }
        const int key = read_key() & 0xFF;
        if (key == KEY_EXTENDED) {
            // Arrows, function keys and the like: their scan code is the next byte, and
            // neither byte is a character of the name.
            if (key_waiting()) read_key();
        } else if (key == KEY_ENTER) {
            i = max;
        } else if (key == KEY_BACKSPACE) {
            if (i == 0) continue;
            --i;
            const int32_t left = x + CELL_WIDTH * i;
            // The cell and the first column of the next one.
            fill_rect(left, y, left + CELL_WIDTH, y + 15, background);
            entry_buffer[i] = 0;
        } else if (key <= KEY_SPACE || key > '~') {
            // Only printable characters make a name, the field's only use: no space, no
            // control byte (Esc, Tab), nothing beyond the font's ASCII.
        } else {
            draw_char(cell, y, key, text_colour);
            entry_buffer[i] = static_cast<char>(key);
            ++i;
        }
    }
}

void ask_file_name(const char* prompt) {
    // The lower edge comes first: the fill covers rows 169-201 and hides the top and bottom
    // border lines, and the prompt sits on rows 177-192.
    text_panel(150, 200, 450, 170, 15, 7, 8, prompt);
    hline(200, 400, 230, 7);
    hline(200, 400, 250, 7);
    vline(200, 230, 250, 7);
    vline(400, 230, 250, 7);
    fill_rect(201, 231, 399, 249, 8);
    text_entry(201, 231, 15, 8, FILE_NAME_BYTES - 1);
    // Up to and including the first zero; at most 12 characters were typed, so it fits.
    const size_t n = strnlen(entry_buffer, FILE_NAME_BYTES - 1);
    std::memcpy(file_name, entry_buffer, n);
    file_name[n] = 0;
}
