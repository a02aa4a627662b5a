// Delays over the BIOS, the time of day over DOS, milliseconds from the machine's clock.
#include "gfx/time/clock.h"

#include <cstdint>

#include "platform/inspect.h"
#include "platform/pc.h"

namespace {
uint64_t ticks_start_ns = 0;
}  // namespace

void delay_ms(unsigned ms) {
    // BIOS 15h 86h waits CX:DX microseconds; long delays go in slices that fit 32 bits.
    while (ms > 0) {
        unsigned slice = ms > 60000 ? 60000 : ms;
        uint32_t us = slice * 1000u;
        pc::Regs r;
        r.eax = 0x8600;
        r.ecx = us >> 16;
        r.edx = us & 0xFFFF;
        pc::int386(0x15, r);
        ms -= slice;
    }
}

int time_of_day_seconds() {
    pc::Regs r;
    r.eax = 0x2C00;  // DOS 2Ch: get time; DH seconds
    pc::int386(0x21, r);
    return pc::hi8(r.edx);
}

uint32_t ticks_ms() {
    const uint64_t now = pc::now_ns();
    // A clock restarted under the count (a new machine) counts from its own start.
    if (now < ticks_start_ns) ticks_start_ns = 0;
    return static_cast<uint32_t>((now - ticks_start_ns) / 1000000u);
}

void ticks_reset() {
    ticks_start_ns = pc::now_ns();
}
