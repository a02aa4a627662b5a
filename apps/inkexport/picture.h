// The picture the retraces show, kept by the exporter from the card's views at the cost of
// what changed, the rectangle of a change, and the frame of another shape around a picture.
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

// The first x in [from, width) where the rows `a` and `b` differ, `width` when none: eight bytes
// at a time.
int first_difference(const uint8_t* a, const uint8_t* b, int from, int width);
// The last x in [0, to) where the rows differ, -1 when none.
int last_difference(const uint8_t* a, const uint8_t* b, int to);

// The union of two rectangles.
FrameRect rect_union(const FrameRect& a, const FrameRect& b);
// The part of `r` inside a width × height frame; none when nothing of it is.
FrameRect rect_clip(const FrameRect& r, int width, int height);

// The shapes a picture can be framed in, across:down.
struct FrameRatio {
    int across = 4, down = 3;
};
constexpr FrameRatio FRAME_RATIOS[] = {{1, 1}, {9, 16}, {16, 9}, {4, 3}};

// A picture framed: centred on the smallest canvas of the ratio, with even sides (as video
// encoders want them), that holds it whole; the rest of the canvas in palette index
// `background`.
struct Framing {
    FrameRatio ratio;
    uint8_t background = 0;
};

// The canvas of `framing` for a width × height picture, and where the picture lies on it.
struct FramedPlace {
    int width = 0, height = 0;  // of the canvas
    int x = 0, y = 0;           // of the picture's top-left corner on it
};
FramedPlace framed_place(const Framing& framing, int width, int height);

// `picture` on the canvas of `framing`.
Picture framed_picture(const Picture& picture, const Framing& framing);
