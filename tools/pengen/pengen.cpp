// Writes the pen sprite bank: one sprite, a small glossy round pen tip, drawn here in code.
//
// usage: pengen OUTPUT
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/command_line.h"
#include "gfx/files/sprite_bank.h"

namespace {

constexpr int SIDE = 6;         // the stamp is SIDE × SIDE pixels
constexpr double RADIUS = 2.9;  // of the tip, in pixels
constexpr int SUBSAMPLES = 16;  // per pixel and axis, for the rim's coverage
constexpr double MIN_COVER = 0.12;
// The default palette's pale cyan to deep blue ramp: 16 shades, brightest first. It shows
// well on the black canvas, and its darker shades give the rim a smooth look.
constexpr int RAMP_FIRST = 32;
constexpr int RAMP_SHADES = 16;

// The tip seen as a ball lit from the upper left and the front: each pixel's brightness is its
// coverage by the disc times the average light over the covered part. Uncovered and barely
// covered pixels are 0, the transparent colour.
std::vector<uint8_t> draw_pen_tip() {
    const double centre = (SIDE - 1) / 2.0;
    const double lx = -0.4, ly = -0.4, lz = 0.82;  // towards the light
    std::vector<uint8_t> pixels(SIDE * SIDE, 0);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            int covered = 0;
            double light = 0;
            for (int sy = 0; sy < SUBSAMPLES; ++sy) {
                for (int sx = 0; sx < SUBSAMPLES; ++sx) {
                    double px = x + (sx + 0.5) / SUBSAMPLES - 0.5 - centre;
                    double py = y + (sy + 0.5) / SUBSAMPLES - 0.5 - centre;
                    double d = std::hypot(px, py) / RADIUS;
                    if (d > 1) continue;
                    double z = std::sqrt(1 - d * d);
                    double facing = (px / RADIUS) * lx + (py / RADIUS) * ly + z * lz;
                    light += 0.35 + 0.65 * std::fmax(0, facing);
                    ++covered;
                }
            }
            double cover = covered / double(SUBSAMPLES * SUBSAMPLES);
            if (cover < MIN_COVER) continue;
            double brightness = cover * (light / covered);
            int shade = static_cast<int>(std::lround((1 - brightness) * (RAMP_SHADES - 1)));
            if (shade < 0) shade = 0;
            if (shade > RAMP_SHADES - 1) shade = RAMP_SHADES - 1;
            pixels[y * SIDE + x] = static_cast<uint8_t>(RAMP_FIRST + shade);
        }
    }
    return pixels;
}

const ProgramUsage USAGE{
    .name = "pengen",
    .synopsis = "OUTPUT",
    .about = "Draws the pen sprite bank (pen.ani): one sprite, a round pen tip.\n",
    .min_names = 1,
    .max_names = 1,
    .names = "the sprite bank to write"};

int generate(const CommandLine& line) {
    const char* out = line.names[0].c_str();
    std::vector<uint8_t> tip = draw_pen_tip();
    SpriteBank bank{};
    bank.width[0] = SIDE;
    bank.height[0] = SIDE;
    bank.pixels[0] = tip.data();
    bank.count = 1;
    if (save_sprite_bank(out, bank) != 0) {
        std::fprintf(stderr, "pengen: cannot write %s: %s\n", shown_name(out).c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, generate);
}
