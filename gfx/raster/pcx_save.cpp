// PCX writing: the one encoder, as the loaders read it back.
#include <cerrno>
#include <string>

#include "gfx/error.h"
#include "gfx/raster/pcx.h"
#include "platform/inspect.h"
#include "platform/replace_file.h"
#include "platform/shown_name.h"

namespace {

constexpr size_t HEADER_SIZE = 128;
constexpr uint8_t PALETTE_MARKER = 0x0C;

void put16(std::vector<uint8_t>& out, size_t at, int32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool image_fits(const PcxImage& image) {
    return image.pixels != nullptr && image.width >= 1 && image.height >= 1 &&
           image.width <= PCX_MAX_SIDE && image.height <= PCX_MAX_SIDE;
}

}  // namespace

std::vector<uint8_t> pcx_bytes(const PcxImage& image, const uint8_t* palette) {
    if (!image_fits(image) || palette == nullptr) return {};
    // Lines are stored an even number of bytes long, as the format asks; the pad is colour 0.
    const int32_t stored = image.width + (image.width & 1);
    std::vector<uint8_t> out(HEADER_SIZE, 0);
    out[0] = 0x0A;  // manufacturer
    out[1] = 5;     // version 3.0 and later: a 256-colour palette at the end
    out[2] = 1;     // run-length coded
    out[3] = 8;     // bits a pixel
    put16(out, 8, image.width - 1);
    put16(out, 10, image.height - 1);
    put16(out, 12, 72);  // dots an inch, across and down
    put16(out, 14, 72);
    out[65] = 1;  // planes
    put16(out, 66, stored);
    put16(out, 68, 1);  // a colour palette
    out.reserve(HEADER_SIZE + size_t(stored) * size_t(image.height) + 1 + 768);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixels + size_t(y) * size_t(image.width);
        auto at = [&](int32_t x) { return x < image.width ? row[x] : uint8_t{0}; };
        // A run never carries over into the next line; a lone byte of C0h or more is a run of
        // one, as it would read as a run marker.
        for (int32_t x = 0; x < stored;) {
            const uint8_t v = at(x);
            int32_t n = 1;
            while (x + n < stored && n < 63 && at(x + n) == v) ++n;
            if (n > 1 || (v & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
            out.push_back(v);
            x += n;
        }
    }
    out.push_back(PALETTE_MARKER);
    for (int i = 0; i < 768; ++i) out.push_back(pc::dac_to_8bit(palette[i]));
    return out;
}

int save_pcx(const char* name, const PcxImage& image, const uint8_t* palette) {
    if (name == nullptr) {
        gfx_set_error("cannot save a PCX image without a name");
        errno = EINVAL;
        return -1;
    }
    if (!image_fits(image) || palette == nullptr) {
        gfx_set_error("cannot save " + shown_name(name) + ": the image is " +
                      std::to_string(image.width) + " × " + std::to_string(image.height) +
                      (image.pixels ? "" : " without pixels") +
                      (palette ? "" : " without a palette") + "; each side must be 1 to " +
                      std::to_string(PCX_MAX_SIDE));
        errno = EINVAL;
        return -1;
    }
    const std::vector<uint8_t> bytes = pcx_bytes(image, palette);
    const int why = replace_with_bytes(name, bytes.data(), bytes.size());
    if (why != 0) gfx_set_error("cannot write " + shown_name(name) + ": " + replace_failure(why));
    errno = why;
    return why == 0 ? 0 : -1;
}
