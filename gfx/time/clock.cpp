// Delays over the BIOS, the time of day over DOS.
#include "gfx/time/clock.h"

#include <cstdint>

#include "platform/pc.h"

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
