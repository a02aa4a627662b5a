#include "gfx/text/text.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/raster/primitives.h"
#include "gfx/text/hangul.h"
#include "gfx/text/johab.h"

namespace {

constexpr int GLYPH_ROWS = 16;

// The effects work on rows of `per_row` bytes (2 for Hangul, 1 for Latin); a byte's neighbours
// above and below are the same byte of the next rows, never the other half.
void bold(int per_row) {
    for (int k = 0; k < GLYPH_ROWS * per_row; ++k) {
        glyph_buffer[k] = static_cast<uint8_t>(glyph_buffer[k] | (glyph_buffer[k] << 1));
    }
}

void shadow(int per_row) {
    const int n = GLYPH_ROWS * per_row;
    uint8_t o[HANGUL_GLYPH_BYTES];
    std::memcpy(o, glyph_buffer, n);
    for (int k = 0; k < n; ++k) glyph_buffer[k] |= glyph_buffer[k] >> 1;
    for (int k = per_row; k < n; ++k) glyph_buffer[k] |= o[k - per_row];
    for (int k = 0; k < n; ++k) glyph_buffer[k] ^= o[k];
}

void outline(int per_row) {
    const int n = GLYPH_ROWS * per_row;
    uint8_t o[HANGUL_GLYPH_BYTES];
    std::memcpy(o, glyph_buffer, n);
    for (int k = 0; k < n; ++k) {
        const uint8_t b = glyph_buffer[k];
        glyph_buffer[k] = static_cast<uint8_t>(b | (b >> 1) | (b << 1));
    }
    for (int k = per_row; k < n; ++k) glyph_buffer[k] |= o[k - per_row];
    for (int k = 0; k + per_row < n; ++k) glyph_buffer[k] |= o[k + per_row];
    for (int k = 0; k < n; ++k) glyph_buffer[k] ^= o[k];
}

// The effects whose bits are set, in their fixed order, on a glyph of `per_row` bytes a row.
void apply_effects(int flags, int per_row) {
    if (flags & TEXT_OUTLINE) outline(per_row);
    if (flags & TEXT_SHADOW) shadow(per_row);
    if (flags & TEXT_BOLD) bold(per_row);
    if (flags & TEXT_UNDERLINE) {
        if (per_row == 2) {
            glyph_buffer[28] = glyph_buffer[29] = 0xFF;
        } else {
            glyph_buffer[15] = 0xFF;
        }
    }
}

// How the pixels of a text reach the back buffer.
enum class Plot {
    put_pixel,  // draw_text, draw_char: put_pixel, which drops what is off the screen
    direct,     // draw_text_n: straight into the back buffer, top-edge guards only
    darken,     // darken mode: the pixel under the ink is darkened, row 0 never
};

bool on_screen(int64_t px, int64_t py) {
    return px >= 0 && px < screen.width && py >= 0 && py < screen.height;
}

// One ink pixel. `from_row_1`: draw_text_n's guard for the right half of a Hangul row and for a
// Latin glyph (the left half of a Hangul row may use row 0).
template <Plot plot>
void plot_pixel(int64_t px, int64_t py, int colour, bool from_row_1) {
    if constexpr (plot == Plot::put_pixel) {
        // Beyond the 32-bit range nothing is on the screen.
        if (on_screen(px, py))
            put_pixel(static_cast<int32_t>(px), static_cast<int32_t>(py), colour);
    } else {
        // draw_text_n's own rule is for the top edge only; the rest of the screen's edges are
        // kept here so that nothing lands outside the back buffer.
        const int64_t top = plot == Plot::darken || from_row_1 ? 1 : 0;
        if (py < top || !on_screen(px, py)) return;
        uint8_t& pixel = screen.back[screen.rows[py] + px];
        pixel = plot == Plot::darken ? darken_table[pixel] : static_cast<uint8_t>(colour);
    }
}

// glyph_buffer as `per_row` bytes a row, top-left corner at (x, y).
template <Plot plot>
void plot_glyph(int64_t x, int64_t y, int per_row, int colour, bool gradient) {
    for (int r = 0; r < GLYPH_ROWS; ++r) {
        const int row_colour = (gradient ? colour + r : colour) & 0xFF;
        for (int half = 0; half < per_row; ++half) {
            const uint8_t bits = glyph_buffer[r * per_row + half];
            if (bits == 0) continue;
            const bool from_row_1 = per_row == 1 || half == 1;
            for (int c = 0; c < 8; ++c) {
                if (bits & (0x80 >> c))
                    plot_pixel<plot>(x + 8 * half + c, y + r, row_colour, from_row_1);
            }
        }
    }
}

// The glyph in glyph_buffer, `per_row` bytes a row, with the effects of `flags`, at (cx, y).
template <Plot plot>
void plot_char(int64_t cx, int32_t y, int flags, int colour, int per_row) {
    const bool effects = plot != Plot::darken;
    if (effects) apply_effects(flags, per_row);
    plot_glyph<plot>(cx, y, per_row, colour, effects && (flags & TEXT_GRADIENT));
}

// Draws the characters of text[0 .. n) that start at positions 0 to last.
template <Plot plot>
void draw_walk(int32_t x, int32_t y, int flags, int colour, const char* text, int n, int last) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int i = 0; i < n && i <= last;) {
        const int64_t cx = int64_t{x} + 8 * i;
        if (bytes[i] >= 0x80) {
            // A lead byte at the end pairs with the terminating zero, which the buffer holds.
            compose_hangul(bytes + i);
            plot_char<plot>(cx, y, flags, colour, 2);
            i += 2;
        } else {
            latin_glyph(bytes + i);
            plot_char<plot>(cx, y, flags, colour, 1);
            i += 1;
        }
    }
}

// What one UTF-8 character is drawn as.
struct Utf8Glyph {
    int width;       // 8, 16 or UTF8_BOX_WIDTH
    uint16_t johab;  // a Hangul character's code, else 0
    uint8_t ascii;   // an ASCII character's byte
    bool box;        // no glyph: the box
};

Utf8Glyph utf8_glyph(const Utf8Char& c) {
    if (c.code < 0x80) return {8, 0, static_cast<uint8_t>(c.code), false};
    const uint16_t johab = c.code == UTF8_INVALID ? 0 : johab_of(c.code);
    if (johab != 0) return {16, johab, 0, false};
    return {UTF8_BOX_WIDTH, 0, 0, true};
}

// The box for a character there is no glyph of: a frame inside the 8 × 16 cell.
void box_glyph() {
    for (int r = 0; r < 16; ++r) glyph_buffer[r] = 0;
    glyph_buffer[2] = glyph_buffer[13] = 0x7E;
    for (int r = 3; r < 13; ++r) glyph_buffer[r] = 0x42;
}

template <Plot plot>
void draw_utf8_walk(int32_t x, int32_t y, int flags, int colour, std::string_view text) {
    int64_t cx = x;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_next(text, i);
        i += static_cast<size_t>(c.bytes);
        const Utf8Glyph g = utf8_glyph(c);
        if (g.johab != 0) {
            const uint8_t pair[2] = {static_cast<uint8_t>(g.johab >> 8),
                                     static_cast<uint8_t>(g.johab & 0xFF)};
            compose_hangul(pair);
            plot_char<plot>(cx, y, flags, colour, 2);
        } else {
            if (g.box) {
                box_glyph();
            } else {
                latin_glyph(&g.ascii);
            }
            plot_char<plot>(cx, y, flags, colour, 1);
        }
        cx += g.width;
    }
}

// Formats into `text` (TEXT_BUFFER_BYTES, cut after 99 bytes); the length of the result.
int format_text(char* text, const char* format, va_list args) {
    const int n = std::vsnprintf(text, TEXT_BUFFER_BYTES, format, args);
    if (n < 0) {
        text[0] = 0;
        return 0;
    }
    return static_cast<int>(std::strlen(text));
}

constexpr int NO_LIMIT = TEXT_BUFFER_BYTES;

void draw_formatted(int32_t x, int32_t y, int flags, int colour, int last, bool direct,
                    const char* text, int n) {
    if (n == 0) return;
    if ((flags & 0xFF) == TEXT_DARKEN) {
        draw_walk<Plot::darken>(x, y, flags, colour, text, n, NO_LIMIT);
    } else if (direct) {
        draw_walk<Plot::direct>(x, y, flags, colour, text, n, last);
    } else {
        draw_walk<Plot::put_pixel>(x, y, flags, colour, text, n, NO_LIMIT);
    }
}

}  // namespace

void draw_text(int32_t x, int32_t y, int flags, int colour, const char* format, ...) {
    char text[TEXT_BUFFER_BYTES];
    va_list args;
    va_start(args, format);
    const int n = format_text(text, format, args);
    va_end(args);
    draw_formatted(x, y, flags, colour, NO_LIMIT, false, text, n);
}

void draw_text_n(int32_t x, int32_t y, int flags, int colour, int last, const char* format, ...) {
    char text[TEXT_BUFFER_BYTES];
    va_list args;
    va_start(args, format);
    const int n = format_text(text, format, args);
    va_end(args);
    draw_formatted(x, y, flags, colour, last, true, text, n);
}

void draw_utf8_text(int32_t x, int32_t y, int flags, int colour, const char* utf8) {
    if (!utf8) return;
    if ((flags & 0xFF) == TEXT_DARKEN) {
        draw_utf8_walk<Plot::darken>(x, y, flags, colour, utf8);
    } else {
        draw_utf8_walk<Plot::put_pixel>(x, y, flags, colour, utf8);
    }
}

int32_t utf8_text_width(const char* utf8) {
    if (!utf8) return 0;
    const std::string_view text(utf8);
    int64_t width = 0;
    for (size_t i = 0; i < text.size() && width < INT32_MAX;) {
        const Utf8Char c = utf8_next(text, i);
        i += static_cast<size_t>(c.bytes);
        width += utf8_glyph(c).width;
    }
    return width < INT32_MAX ? static_cast<int32_t>(width) : INT32_MAX;
}

void draw_char(int32_t x, int32_t y, int c, int colour) {
    const uint8_t byte = static_cast<uint8_t>(c);
    latin_glyph(&byte);
    plot_glyph<Plot::put_pixel>(x, y, 1, colour, false);
}

void glyph_outline16() {
    outline(2);
}
void glyph_shadow16() {
    shadow(2);
}
void glyph_bold16() {
    bold(2);
}
void glyph_outline8() {
    outline(1);
}
void glyph_shadow8() {
    shadow(1);
}
void glyph_bold8() {
    bold(1);
}
