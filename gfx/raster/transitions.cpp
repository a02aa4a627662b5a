// Screen transitions and effects: fan wipes, row dissolves, mosaic, shifts and jitters.
#include "gfx/raster/transitions.h"

#include <cstdlib>
#include <cstring>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/raster/primitives.h"

namespace {

bool display_open() {
    return screen.back && screen.backdrop && screen.rows && screen.width > 0 && screen.height > 0;
}

// A fresh draw modulo n; n > 0.
int32_t draw_mod(int32_t n) {
    return std::rand() % n;
}

// A shift distance as far as it can go: at most the line's length.
int32_t clamp_distance(int32_t n, int32_t length) {
    return n > length ? length : n;
}

// One line of the fan from the top-left corner: black, or copied from the backdrop.
void fan_line(bool reveal, int32_t x, int32_t y) {
    if (reveal) {
        copy_line(0, 0, x, y, screen.backdrop);
    } else {
        draw_line(0, 0, x, y, 0);
    }
    present();
}

// Far ends down the right edge, then left along the bottom row to (0, H - 1).
void fan_clockwise(bool reveal) {
    if (!display_open()) return;
    const int32_t w = screen.width, h = screen.height;
    for (int32_t i = 0; i < h; ++i) fan_line(reveal, w - 1, i);
    for (int32_t i = 1; i <= w; ++i) fan_line(reveal, w - i, h - 1);
}

// Far ends right along the bottom row, then up the right edge to (W - 1, 0).
void fan_anticlockwise(bool reveal) {
    if (!display_open()) return;
    const int32_t w = screen.width, h = screen.height;
    for (int32_t i = 0; i < w; ++i) fan_line(reveal, i, h - 1);
    for (int32_t i = 1; i <= h; ++i) fan_line(reveal, w - 1, h - i);
}

void dissolve_rows(bool reveal) {
    if (!display_open()) return;
    const int32_t h = screen.height;
    auto* done = static_cast<uint8_t*>(std::calloc(size_t(h), 1));
    if (!done) return;
    for (int32_t k = 0; k < h; ++k) {
        int32_t r;
        do {
            r = draw_mod(h);
        } while (done[r]);
        if (reveal) {
            restore_row(r);
        } else {
            std::memset(screen.back + screen.rows[r], 0, size_t(screen.width));
        }
        done[r] = 1;
        present();
    }
    std::free(done);
}

}  // namespace

void fan_black_clockwise() {
    fan_clockwise(false);
}

void fan_black_anticlockwise() {
    fan_anticlockwise(false);
}

void fan_reveal_clockwise() {
    fan_clockwise(true);
}

void fan_reveal_anticlockwise() {
    fan_anticlockwise(true);
}

void dissolve_rows_black() {
    dissolve_rows(false);
}

void dissolve_rows_reveal() {
    dissolve_rows(true);
}

void restore_row(int32_t y) {
    if (!display_open() || y < 0 || y >= screen.height) return;
    std::memcpy(screen.back + screen.rows[y], screen.backdrop + screen.rows[y],
                size_t(screen.width));
}

void mosaic_from_backdrop(int32_t block) {
    if (!display_open() || block <= 0) return;
    if (block == 1) {
        std::memcpy(screen.back, screen.backdrop, size_t(screen.size));
        return;
    }
    // Corners in 64 bits: the step past the last square may pass the 32-bit range.
    for (int64_t y = 0; y < screen.height; y += block) {
        for (int64_t x = 0; x < screen.width; x += block) {
            uint8_t colour = screen.backdrop[screen.rows[y] + x];
            fill_box(int32_t(x), int32_t(y), block, block, colour);
        }
    }
}

void shift_row_left(int32_t y, int32_t n) {
    if (!display_open() || n <= 0 || y < 0 || y >= screen.height) return;
    const int32_t w = screen.width;
    n = clamp_distance(n, w);
    uint8_t* row = screen.back + screen.rows[y];
    std::memmove(row, row + n, size_t(w - n));
    std::memset(row + (w - n), 0, size_t(n));
}

void shift_row_right(int32_t y, int32_t n) {
    if (!display_open() || n <= 0 || y < 0 || y >= screen.height) return;
    const int32_t w = screen.width;
    n = clamp_distance(n, w);
    uint8_t* row = screen.back + screen.rows[y];
    std::memmove(row + n, row, size_t(w - n));
    std::memset(row, 0, size_t(n));
}

void shift_column_up(int32_t x, int32_t n) {
    if (!display_open() || n <= 0 || x < 0 || x >= screen.width) return;
    const int32_t h = screen.height;
    n = clamp_distance(n, h);
    uint8_t* column = screen.back + x;
    for (int32_t y = 0; y < h - n; ++y) column[screen.rows[y]] = column[screen.rows[y + n]];
    for (int32_t y = h - n; y < h; ++y) column[screen.rows[y]] = 0;
}

void shift_column_down(int32_t x, int32_t n) {
    if (!display_open() || n <= 0 || x < 0 || x >= screen.width) return;
    const int32_t h = screen.height;
    n = clamp_distance(n, h);
    uint8_t* column = screen.back + x;
    for (int32_t y = h - 1; y >= n; --y) column[screen.rows[y]] = column[screen.rows[y - n]];
    for (int32_t y = 0; y < n; ++y) column[screen.rows[y]] = 0;
}

void jitter_screen() {
    if (!display_open()) return;
    const int32_t w = screen.width, h = screen.height;
    for (int pass = 0; pass < 10; ++pass) {
        // Each distance is drawn before its line.
        int32_t n = draw_mod(3);
        shift_row_left(draw_mod(h), n);
        n = draw_mod(3);
        shift_row_right(draw_mod(h), n);
        n = draw_mod(3);
        shift_column_up(draw_mod(w), n);
        n = draw_mod(3);
        shift_column_down(draw_mod(w), n);
    }
}

void jitter_rows() {
    if (!display_open()) return;
    for (int32_t i = 0; i < 100; ++i) {
        shift_row_left(2 * i, draw_mod(2));
        shift_row_right(2 * i + 1, draw_mod(2));
    }
}

void jitter_columns() {
    if (!display_open()) return;
    for (int32_t i = 0; i < 100; ++i) {
        shift_column_up(2 * i, draw_mod(2));
        shift_column_down(2 * i + 1, draw_mod(2));
    }
}
