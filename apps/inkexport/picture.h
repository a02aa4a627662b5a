// The picture the retraces show, kept by the exporter from the card's views at the cost of
// what changed, and the rectangle of a change.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/inspect.h"

// A rectangle of pixels; w == 0 is none.
struct FrameRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // palette indices, the DAC mask applied
    uint8_t dac[768] = {};        // six-bit entries
};

// Brings `picture` up to `view`: only the rows the view names as changed are compared, and only
// the pixels that differ are copied. The first view (or one of another size) is taken whole.
// Returns the rectangle of pixels that changed; `dac_changed` tells whether the DAC did.
FrameRect picture_update(Picture& picture, const pc::FrameView& view, bool& dac_changed);

// The union of two rectangles.
FrameRect rect_union(const FrameRect& a, const FrameRect& b);
// The part of `r` inside a width × height frame; none when nothing of it is.
FrameRect rect_clip(const FrameRect& r, int width, int height);
