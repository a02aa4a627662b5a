// The picture as a host shows it: RGBA pixels scanned out of VRAM through the DAC, kept up to
// date at the cost of what changed. The window and web hosts both show this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/inspect.h"

namespace pc {

struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width × height; R, G, B, A in memory order, opaque
    uint32_t colour[256] = {};     // palette index to pixel, the DAC mask applied
    uint8_t dac[768] = {};         // the DAC the colours were made from
    uint8_t dac_mask = 0xFF;
};

// Brings `picture` up to `view`: all of it when `whole` is set or the DAC, its mask or the size
// changed, else only the stretch the view names as changed. A view in text mode leaves an empty
// picture. True when the picture changed (and so is to be shown again).
bool rgba_update(RgbaPicture& picture, const FrameView& view, bool whole);

}  // namespace pc
