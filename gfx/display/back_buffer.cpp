// Banked presentation of the back buffer, paced by the vertical retrace.
#include "gfx/display/back_buffer.h"

#include <cstring>

#include "gfx/display/screen.h"
#include "gfx/display/vesa.h"
#include "platform/pc.h"

namespace {

// Waits for the start of the next vertical retrace (input status port 3DAh, bit 3).
void wait_retrace() {
    while (pc::inp(0x3DA) & 0x08) {
    }
    while (!(pc::inp(0x3DA) & 0x08)) {
    }
}

}  // namespace

void present() {
    if (!screen.back || screen.width <= 0 || !screen.window) return;
    if (screen.bank_count > 0) {
        for (int i = 0; i < screen.bank_count; ++i) {
            vbe_set_bank(i);
            std::memcpy(screen.window, screen.back + i * 65536, 65536);
        }
        if (screen.bank_tail > 0) {
            vbe_set_bank(screen.bank_count);
            std::memcpy(screen.window, screen.back + screen.bank_count * 65536,
                        size_t(screen.bank_tail));
        }
    } else {
        // The whole frame fits the window (mode 13h).
        std::memcpy(screen.window, screen.back, size_t(screen.size < 64000 ? screen.size : 64000));
    }
    wait_retrace();
}

void clear_back(int colour) {
    if (!screen.back || screen.size <= 0) return;
    std::memset(screen.back, colour & 0xFF, size_t(screen.size));
}
