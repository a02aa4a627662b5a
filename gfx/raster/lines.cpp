// Straight lines: one integer walker on pixel counts, three ways of plotting.
#include <algorithm>
#include <utility>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/raster/primitives.h"

namespace {

// Major steps needed before a coordinate starting at `start` and moving by `step` (+1 or -1)
// reaches the range 0..length-1 from the side it comes from.
int64_t steps_to_enter(int64_t start, int64_t step, int64_t length) {
    return std::max<int64_t>(0, step > 0 ? -start : start - (length - 1));
}

// Walks the line from (x1, y1) to (x2, y2) and calls plot(offset) with the byte offset of
// each pixel of the walk that lies on the screen.
//
// The walk always starts at the left end and steps x by +1 only; acc counts the minor axis in
// units of 1/major and a minor step is taken when it exceeds major. Both coordinates move
// monotonically, so the on-screen pixels are one stretch of the walk: a start off the screen
// jumps ahead (after k major steps the minor axis has moved ((k + 1) * minor - 1) / major),
// and the walk stops at the first pixel that leaves the screen.
template <class Plot>
void walk_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot plot) {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t ystep = y1 > y2 ? -1 : 1;
    const int64_t nx = int64_t{x2} - x1 + 1;
    const int64_t ny = (y1 > y2 ? int64_t{y1} - y2 : int64_t{y2} - y1) + 1;
    const bool x_major = nx >= ny;
    const int64_t major = x_major ? nx : ny;
    const int64_t minor = x_major ? ny : nx;
    const int64_t width = screen.width;
    const int64_t height = screen.height;

    const int64_t enter_x = steps_to_enter(x1, 1, width);
    const int64_t enter_y = steps_to_enter(y1, ystep, height);
    const int64_t enter_major = x_major ? enter_x : enter_y;
    const int64_t enter_minor = x_major ? enter_y : enter_x;
    if (enter_major >= major || enter_minor >= minor) return;  // never reaches the screen

    // First major step at which both coordinates have reached the screen's range.
    using Wide = unsigned __int128;
    int64_t k = enter_major;
    if (enter_minor > 0) {
        const Wide need = (Wide(enter_minor) * Wide(major) + 1 + Wide(minor) - 1) / Wide(minor);
        k = std::max<int64_t>(k, static_cast<int64_t>(need) - 1);
        if (k >= major) return;
    }
    const int64_t moved = static_cast<int64_t>((Wide(k + 1) * Wide(minor) - 1) / Wide(major));
    int64_t acc = static_cast<int64_t>(Wide(k + 1) * Wide(minor) - Wide(moved) * Wide(major));
    int64_t x = x1 + (x_major ? k : moved);
    int64_t y = y1 + ystep * (x_major ? moved : k);

    for (;;) {
        if (x < 0 || x >= width || y < 0 || y >= height) return;  // left the screen for good
        plot(screen.rows[y] + x);
        if (++k == major) return;
        if (x_major) {
            ++x;
        } else {
            y += ystep;
        }
        acc += minor;
        if (acc > major) {
            if (x_major) {
                y += ystep;
            } else {
                ++x;
            }
            acc -= major;
        }
    }
}

}  // namespace

void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour) {
    const auto c = static_cast<uint8_t>(colour);
    walk_line(x1, y1, x2, y2, [c](int64_t at) { screen.back[at] = c; });
}

void copy_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* source) {
    walk_line(x1, y1, x2, y2, [source](int64_t at) { screen.back[at] = source[at]; });
}

void darken_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    walk_line(x1, y1, x2, y2, [](int64_t at) { screen.back[at] = darken_table[screen.back[at]]; });
}
