// Palette upload through the DAC, palette files, 8-bit palettes and the darken table.
#include "gfx/display/palette.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/error.h"
#include "platform/pc.h"
#include "platform/shown_name.h"

Palette current_palette = {};
uint8_t darken_table[256] = {};

void set_palette(const uint8_t* p) {
    pc::outp(0x3C6, 0xFF);  // all eight index bits take effect
    for (int i = 0; i < 256; ++i) {
        pc::outp(0x3C8, static_cast<uint8_t>(i));
        pc::outp(0x3C9, p[3 * i]);
        pc::outp(0x3C9, p[3 * i + 1]);
        pc::outp(0x3C9, p[3 * i + 2]);
    }
}

void get_palette(uint8_t* p) {
    pc::outp(0x3C7, 0);  // read from entry 0; the index advances after each blue
    for (int i = 0; i < 768; ++i) p[i] = pc::inp(0x3C9);
}

void upload_default_palette() {
    set_palette(default_palette);
}

void load_palette_file(const char* name) {
    if (!name) {
        gfx_set_error("cannot open a palette file without a name");
        return;
    }
    std::FILE* f = std::fopen(name, "rb");
    if (!f) {
        const int error = errno;
        gfx_set_error("cannot open " + shown_name(name) + ": " + std::strerror(error));
        return;
    }
    uint8_t p[768];
    size_t got = std::fread(p, 1, sizeof p, f);
    const int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (got != sizeof p) {  // a short file changes nothing
        gfx_set_error(error != 0 ? "cannot read " + shown_name(name) + ": " + std::strerror(error)
                                 : shown_name(name) + " is not a palette file: it holds " +
                                       std::to_string(got) + " bytes, a palette 768");
        return;
    }
    // The DAC keeps the low six bits of each value; the current palette holds the same, so
    // that the effects and any later upload start from the colours on the screen.
    for (size_t i = 0; i < sizeof p; ++i) current_palette[i] = static_cast<uint8_t>(p[i] & 0x3F);
    set_palette(current_palette);
}

void set_palette_8bit(uint8_t* p) {
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(p[i] >> 2);
    set_palette(p);
}

int colour_distance(int a, int b, const uint8_t* p) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        // The doubled value is formed in 8 bits, as the table was always built.
        auto doubled = static_cast<uint8_t>(2 * p[3 * (a & 0xFF) + c]);
        d += std::abs(int{doubled} - int{p[3 * (b & 0xFF) + c]});
    }
    return d;
}

namespace {

void build_darken_table_from(const uint8_t* p) {
    // The best candidate carries over from one entry to the next on purpose: of several
    // nearest colours, the one chosen for the previous entry is kept.
    int best = 0;
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            if (colour_distance(j, i, p) < colour_distance(best, i, p)) best = j;
        }
        darken_table[i] = static_cast<uint8_t>(best);
    }
}

}  // namespace

void build_darken_table() {
    build_darken_table_from(default_palette);
}

void build_darken_table_current() {
    Palette dac;
    get_palette(dac);
    build_darken_table_from(dac);
}
