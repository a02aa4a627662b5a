// Palette effects: a private copy of the current palette, changed entry by entry and uploaded.
#include "gfx/display/palette_effects.h"

#include <cstring>

#include "gfx/display/palette.h"

namespace {

uint8_t clamp63(int32_t v) {
    return static_cast<uint8_t>(v > 63 ? 63 : v);
}

// A channel's factor as a fraction; the multiplication comes first, so 63 * 100 / 150 is 42.
struct Ratio {
    int32_t num, den;
};

// Scales red, green and blue of every entry by their ratios and uploads the copy.
void upload_scaled(Ratio r, Ratio g, Ratio b) {
    Palette p;
    std::memcpy(p, current_palette, sizeof p);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = clamp63(int32_t{p[3 * i]} * r.num / r.den);
        p[3 * i + 1] = clamp63(int32_t{p[3 * i + 1]} * g.num / g.den);
        p[3 * i + 2] = clamp63(int32_t{p[3 * i + 2]} * b.num / b.den);
    }
    set_palette(p);
}

constexpr Ratio KEEP = {100, 100};
constexpr Ratio TWO_THIRDS = {100, 150};

}  // namespace

void palette_grey() {
    Palette p;
    std::memcpy(p, current_palette, sizeof p);
    for (int i = 0; i < 256; ++i) {
        // The weights add up to 100, so the grey level never exceeds 63.
        auto g = static_cast<uint8_t>(
            (30 * int32_t{p[3 * i]} + 59 * int32_t{p[3 * i + 1]} + 11 * int32_t{p[3 * i + 2]}) /
            100);
        p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = g;
    }
    set_palette(p);
}

void palette_brightness(int percent) {
    // A negative level would reach the DAC as no valid value; black is the nearest look.
    if (percent < 0) percent = 0;
    // Large percentages would overflow R * percent; anything from 6300 % on is all 63 for every
    // non-zero channel anyway.
    if (percent > 6300) percent = 6300;
    Ratio level = {percent, 100};
    upload_scaled(level, level, level);
}

void palette_tint_red() {
    upload_scaled(KEEP, TWO_THIRDS, TWO_THIRDS);
}

void palette_tint_green() {
    upload_scaled(TWO_THIRDS, KEEP, TWO_THIRDS);
}

void palette_tint_blue() {
    upload_scaled(TWO_THIRDS, TWO_THIRDS, KEEP);
}
