// The console keyboard over DOS.
#include "gfx/input/console.h"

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

bool quit_requested() {
    return pc::close_requested();
}

int quit_signal() {
    return pc::close_signal();
}

bool display_lost() {
    return pc::display_lost();
}

bool output_lost() {
    return pc::output_lost();
}
