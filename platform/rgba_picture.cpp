// Scanning VRAM out through the DAC to RGBA pixels.
#include "platform/rgba_picture.h"

#include <cstring>

#include "platform/devices.h"

namespace pc {

bool rgba_update(RgbaPicture& p, const FrameView& view, bool whole) {
    if (view.width <= 0 || view.height <= 0 || !view.pixels) {
        const bool was_shown = p.width > 0;
        p.width = p.height = 0;
        p.pixels.clear();
        return was_shown;
    }
    const size_t bytes = size_t(view.width) * size_t(view.height);
    whole = whole || view.width != p.width || view.height != p.height ||
            p.dac_mask != view.dac_mask || std::memcmp(p.dac, view.dac, sizeof p.dac) != 0;
    if (!whole && view.changed_from >= view.changed_to) return false;
    if (whole) {
        p.width = view.width;
        p.height = view.height;
        p.pixels.resize(bytes);
        std::memcpy(p.dac, view.dac, sizeof p.dac);
        p.dac_mask = view.dac_mask;
        for (int i = 0; i < 256; ++i) {
            const int c = i & view.dac_mask;
            p.colour[i] = 0xFF000000u | uint32_t(dac_to_8bit(view.dac[3 * c + 2])) << 16 |
                          uint32_t(dac_to_8bit(view.dac[3 * c + 1])) << 8 |
                          dac_to_8bit(view.dac[3 * c]);
        }
    }
    const size_t from = whole ? 0 : view.changed_from, to = whole ? bytes : view.changed_to;
    for (size_t i = from; i < to; ++i) p.pixels[i] = p.colour[view.pixels[i]];
    return true;
}

}  // namespace pc
