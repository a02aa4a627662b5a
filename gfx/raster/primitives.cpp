// Pixels, spans, rectangles and hit tests.
#include "gfx/raster/primitives.h"

#include <algorithm>
#include <cstring>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"

namespace {

bool on_screen(int32_t x, int32_t y) {
    return x >= 0 && x < screen.width && y >= 0 && y < screen.height;
}

uint8_t* pixel(int32_t x, int32_t y) {
    return screen.back + screen.rows[y] + x;
}

// Fills row y (on the screen) from xmin to xmax, cut at both screen edges.
void fill_span(int64_t xmin, int64_t xmax, int32_t y, int colour) {
    const int64_t lo = std::max<int64_t>(xmin, 0);
    const int64_t hi = std::min<int64_t>(xmax, screen.width - 1);
    if (lo > hi) return;
    std::memset(screen.back + screen.rows[y] + lo, colour & 0xFF, static_cast<size_t>(hi - lo + 1));
}

// The on-screen part [lo, hi] of the inclusive range [a, b] along an axis of `length` pixels;
// false when there is none.
bool clip_range(int64_t a, int64_t b, int32_t length, int32_t& lo, int32_t& hi) {
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, int64_t{length} - 1);
    if (a > b) return false;
    lo = static_cast<int32_t>(a);
    hi = static_cast<int32_t>(b);
    return true;
}

}  // namespace

void put_pixel(int32_t x, int32_t y, int colour) {
    if (on_screen(x, y)) *pixel(x, y) = static_cast<uint8_t>(colour);
}

void hline(int32_t x1, int32_t x2, int32_t y, int colour) {
    if (y < 0 || y >= screen.height) return;
    fill_span(std::min(x1, x2), std::max(x1, x2), y, colour);
}

void vline(int32_t x, int32_t y1, int32_t y2, int colour) {
    if (x < 0 || x >= screen.width) return;
    int32_t top, bottom;
    if (!clip_range(std::min(y1, y2), std::max(y1, y2), screen.height, top, bottom)) return;
    uint8_t* p = pixel(x, top);
    for (int32_t y = top; y <= bottom; ++y, p += screen.width) *p = static_cast<uint8_t>(colour);
}

void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour) {
    int32_t top, bottom;
    if (!clip_range(std::min(y1, y2), std::max(y1, y2), screen.height, top, bottom)) return;
    for (int32_t y = top; y <= bottom; ++y)
        fill_span(std::min(x1, x2), std::max(x1, x2), y, colour);
}

void fill_box(int32_t x, int32_t y, int32_t w, int32_t h, int colour) {
    // The pixels (x + i, y + j) that pass the on-screen test form one clipped rectangle.
    int32_t left, right, top, bottom;
    if (!clip_range(x, int64_t{x} + w - 1, screen.width, left, right)) return;
    if (!clip_range(y, int64_t{y} + h - 1, screen.height, top, bottom)) return;
    for (int32_t row = top; row <= bottom; ++row) fill_span(left, right, row, colour);
}

void darken_pixel(int32_t x, int32_t y) {
    if (!on_screen(x, y)) return;
    uint8_t* p = pixel(x, y);
    *p = darken_table[*p];
}

void darken_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t left, right, top, bottom;
    if (!clip_range(x1, x2, screen.width, left, right)) return;
    if (!clip_range(y1, y2, screen.height, top, bottom)) return;
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t* p = pixel(left, y);
        for (int32_t x = left; x <= right; ++x, ++p) *p = darken_table[*p];
    }
}

int rects_overlap(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x3 > x4) std::swap(x3, x4);
    if (y3 > y4) std::swap(y3, y4);
    if (x1 > x4 || y1 > y4 || x2 < x3 || y2 < y3) return 0;
    return 1;
}

int point_in_rect(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    return x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0;
}
