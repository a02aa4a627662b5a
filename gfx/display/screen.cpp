// Opening and closing the display.
#include "gfx/display/screen.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/display/palette.h"
#include "gfx/display/vesa.h"
#include "gfx/error.h"
#include "gfx/raster/pcx.h"
#include "gfx/text/fonts.h"
#include "gfx/time/clock.h"
#include "platform/pc.h"

Screen screen;

namespace {

void release_buffers() {
    std::free(screen.back);
    std::free(screen.backdrop);
    std::free(screen.rows);
    screen.back = nullptr;
    screen.backdrop = nullptr;
    screen.rows = nullptr;
}

// A closed display: no buffers, no size, so nothing draws and nothing reaches video memory.
void mark_closed() {
    release_buffers();
    screen.width = 0;
    screen.height = 0;
    screen.size = 0;
    screen.bank_count = 0;
    screen.bank_tail = 0;
}

int fail_closed() {
    mark_closed();
    return -1;
}

}  // namespace

void bios_set_mode(int mode) {
    pc::Regs r;
    r.eax = uint32_t(mode) & 0xFF;  // AH 00h set mode, AL mode
    pc::int386(0x10, r);
}

int gfx_init(int mode) {
    if (screen.back) release_buffers();
    screen.window = pc::flat(0xA0000);
    if (mode == 0x13) {
        bios_set_mode(0x13);
        screen.bank_count = 0;
        screen.bank_tail = 64000;
        screen.size = 64000;
        screen.height = 200;
        screen.width = 320;
    } else if (vesa_init(mode) != 0) {
        return fail_closed();
    }
    screen.back = static_cast<uint8_t*>(std::malloc(size_t(screen.size)));
    screen.backdrop = static_cast<uint8_t*>(std::malloc(size_t(screen.size)));
    screen.rows = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(screen.height)));
    if (!screen.back || !screen.backdrop || !screen.rows) {
        gfx_set_error("cannot open the display: no memory for the buffers of " +
                      std::to_string(screen.width) + " × " + std::to_string(screen.height) +
                      " pixels");
        return fail_closed();
    }
    set_palette(current_palette);
    build_darken_table();
    load_fonts();
    for (int32_t y = 0; y < screen.height; ++y) screen.rows[y] = y * screen.width;
    return 0;
}

int gfx_open(int mode) {
    std::memcpy(current_palette, default_palette, sizeof current_palette);
    ticks_reset();
    return gfx_init(mode);
}

void gfx_close() {
    bios_set_mode(3);
    // The record is left closed rather than pointing at released memory, so that anything
    // drawn after shutdown draws nothing.
    mark_closed();
    pcx_release();
}
