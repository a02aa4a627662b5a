#include "gfx/raster/panels.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gfx/raster/primitives.h"
#include "gfx/raster/sprites.h"
#include "gfx/text/text.h"

namespace {

constexpr int GLYPH_HEIGHT = 16;
constexpr int64_t MAX_TEXT_BYTES = TEXT_BUFFER_BYTES - 1;

// Positions are worked out in 64 bits so that corners near the ends of the 32-bit range
// cannot overflow; a result beyond it is off the screen either way.
int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// a + (b - a - size) / 2, truncated toward zero.
int32_t centred(int32_t a, int32_t b, int64_t size) {
    return clamp32(a + (int64_t{b} - a - size) / 2);
}

int32_t inset(int32_t v, int by) {
    return clamp32(int64_t{v} + by);
}

// Top, bottom, left and right edge, then the interior.
void frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int border, int fill) {
    hline(x1, x2, y1, border);
    hline(x1, x2, y2, border);
    vline(x1, y1, y2, border);
    vline(x2, y1, y2, border);
    fill_rect(inset(x1, 1), inset(y1, 1), inset(x2, -1), inset(y2, -1), fill);
}

// The width of a text as drawn: 8 pixels a byte, at most the 99 bytes a text keeps.
int64_t text_width(const char* text) {
    return 8 * static_cast<int64_t>(strnlen(text, MAX_TEXT_BYTES));
}

}  // namespace

void text_panel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int border, int fill,
                int text_colour, const char* message) {
    frame(x1, y1, x2, y2, border, fill);
    draw_text(centred(x1, x2, text_width(message)), centred(y1, y2, GLYPH_HEIGHT), 0, text_colour,
              "%s", message);
}

void titled_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int border, int fill,
                int text_colour, const char* title) {
    frame(x1, y1, x2, y2, border, fill);
    draw_text(centred(x1, x2, text_width(title)), y1, 0, text_colour, "%s", title);
}

void title_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int bar_border, int bar_fill,
                  int title_colour, int body_border, int body_fill, const char* title) {
    titled_box(x1, y1, x2, inset(y1, 16), bar_border, bar_fill, title_colour, title);
    frame(x1, inset(y1, 18), x2, y2, body_border, body_fill);
}

void sprite_panel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t h, int border,
                  int fill, const uint8_t* pixels) {
    frame(x1, y1, x2, y2, border, fill);
    blit_sprite(inset(centred(x1, x2, w), 1), inset(centred(y1, y2, h), 1), w, h, pixels);
}
