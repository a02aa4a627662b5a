// Writes sample.pcx, the picture pcxview shows: a 320 × 200 sunset over the sea in 256 colours,
// in the PCX layout the library reads (128-byte header, run-length coded lines, a 768-byte
// palette after a 0Ch marker). Whole numbers only, so every build writes the same bytes.
//   make_sample_pcx OUT.pcx
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

void put16(std::vector<uint8_t>& out, size_t at, int v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = 8;  // PCX, version 5, run-length, 8 bits
    put16(out, 8, W - 1), put16(out, 10, H - 1);        // window 0, 0 - 319, 199
    put16(out, 12, 72), put16(out, 14, 72);
    out[65] = 1, put16(out, 66, W), put16(out, 68, 1);  // one plane, bytes per line, colour
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W;) {
            const uint8_t v = pixel(x, y);
            int run = 1;
            while (x + run < W && run < 63 && pixel(x + run, y) == v) ++run;
            if (run > 1 || v >= 0xC0) out.push_back(uint8_t(0xC0 | run));
            out.push_back(v);
            x += run;
        }
    }
    out.push_back(0x0C);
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
        out.push_back(uint8_t(r)), out.push_back(uint8_t(g)), out.push_back(uint8_t(b));
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written ? 0 : 1;
}
