// Console keyboard and delays over DOS and the BIOS.
#include "gfx/display/machine.h"

#include "platform/pc.h"

int key_waiting() {
    pc::Regs r;
    r.eax = 0x0B00;  // DOS 0Bh: check input status
    pc::int386(0x21, r);
    return pc::lo8(r.eax) != 0;
}

int read_key() {
    pc::Regs r;
    r.eax = 0x0800;  // DOS 08h: character input without echo
    pc::int386(0x21, r);
    return pc::lo8(r.eax);
}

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

bool quit_requested() {
    return pc::close_requested();
}

int time_of_day_seconds() {
    pc::Regs r;
    r.eax = 0x2C00;  // DOS 2Ch: get time; DH seconds
    pc::int386(0x21, r);
    return pc::hi8(r.edx);
}
