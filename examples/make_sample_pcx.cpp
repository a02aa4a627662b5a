// Writes sample.pcx, the picture pcxview shows: a 320 × 200 sunset over the sea in 256 colours,
// through the library's own PCX writer (save_pcx). Whole numbers only, so every build writes
// the same bytes.
//   make_sample_pcx OUT.pcx
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <inkcraft/gfx.h>

namespace {

constexpr int W = 320, H = 200, HORIZON = 128;
constexpr int SKY = 1, SUN = 80, HILLS = 112, SEA = 128, GLITTER = 200, WHITE = 255;

// A triangle wave of period `p` and height 0..p/2.
int tri(int x, int p) {
    const int m = ((x % p) + p) % p;
    return m < p / 2 ? m : p - m;
}

uint8_t pixel(int x, int y) {
    const int sx = x - 210, sy = y - 104, d2 = sx * sx + sy * sy;
    if (y < HORIZON) {
        const int far = 92 + tri(x + 40, 90) / 3 + tri(x, 26) / 4,
                  near = 108 + tri(x + 10, 130) / 4;
        if (y > near) return HILLS + 1;
        if (y > far) return HILLS;
        if (d2 < 26 * 26) return uint8_t(SUN + d2 * 32 / (26 * 26));
        return uint8_t(SKY + y * 63 / HORIZON);
    }
    const int depth = y - HORIZON, half = 30 - depth / 3;  // the sun's path narrows downwards
    if (std::abs(sx) < half && y % 3 == 0 && (x + 5 * y) % 7 < 4) return GLITTER;
    return uint8_t(SEA + depth * 63 / (H - HORIZON) + (tri(x + 3 * y, 37) > 15 ? 1 : 0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::vector<uint8_t> pixels(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) pixels[y * W + x] = pixel(x, y);
    Palette palette = {};
    auto mix = [](int a, int b, int t, int n) { return uint8_t(a + (b - a) * t / n); };
    for (int i = 0; i < 256; ++i) {
        int r = 0, g = 0, b = 0;
        if (i >= SKY && i < SKY + 64) {  // night blue at the top to orange at the horizon
            const int t = i - SKY;
            r = t < 32 ? mix(24, 200, t, 32) : mix(200, 255, t - 32, 32);
            g = t < 32 ? mix(16, 70, t, 32) : mix(70, 150, t - 32, 32);
            b = t < 32 ? mix(80, 110, t, 32) : mix(110, 60, t - 32, 32);
        } else if (i >= SUN && i < SUN + 32) {  // white-yellow core to a deep gold rim
            r = 255, g = mix(250, 170, i - SUN, 32), b = mix(220, 40, i - SUN, 32);
        } else if (i == HILLS || i == HILLS + 1) {
            r = i == HILLS ? 90 : 40, g = i == HILLS ? 40 : 16, b = i == HILLS ? 90 : 50;
        } else if (i >= SEA && i < SEA + 65) {  // the sky's orange at the horizon, dark below
            const int t = i - SEA;
            r = mix(200, 20, t, 64), g = mix(90, 20, t, 64), b = mix(80, 70, t, 64);
        } else if (i == GLITTER) {
            r = 255, g = 210, b = 120;
        } else if (i == WHITE) {
            r = g = b = 255;
        }
        // 8-bit colours, kept as the 6-bit values of a palette
        palette[3 * i] = uint8_t(r >> 2), palette[3 * i + 1] = uint8_t(g >> 2);
        palette[3 * i + 2] = uint8_t(b >> 2);
    }
    if (save_pcx(argv[1], PcxImage{pixels.data(), W, H}, palette) == 0) return 0;
    std::fprintf(stderr, "make_sample_pcx: %s\n", gfx_error());
    return 1;
}
