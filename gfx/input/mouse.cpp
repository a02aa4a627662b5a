// INT 33h functions 0, 3, 4, 7 and 8.
#include "gfx/input/mouse.h"

#include "gfx/error.h"
#include "platform/pc.h"

MouseState mouse = {0, 0, 0};

namespace {

pc::Regs mouse_call(uint32_t ax, uint32_t cx = 0, uint32_t dx = 0) {
    pc::Regs r;
    r.eax = ax;
    r.ecx = cx & 0xFFFF;
    r.edx = dx & 0xFFFF;
    pc::int386(0x33, r);
    return r;
}

}  // namespace

int mouse_init(int xmax, int ymax) {
    int answer = pc::lo16(mouse_call(0x0000).eax);
    if (answer == 0) {
        gfx_set_error(
            "no mouse driver: the mouse reset (INT 33h function 0) answers that none is "
            "installed, so no mouse can be read");
    }
    mouse_call(0x0007, 0, uint32_t(xmax));
    mouse_call(0x0008, 0, uint32_t(ymax));
    return answer;
}

void mouse_set_range(int x1, int y1, int x2, int y2) {
    mouse_call(0x0007, uint32_t(x1), uint32_t(x2));
    mouse_call(0x0008, uint32_t(y1), uint32_t(y2));
}

void mouse_read() {
    pc::Regs r = mouse_call(0x0003);
    mouse.buttons = pc::lo16(r.ebx);
    mouse.x = pc::lo16(r.ecx);
    mouse.y = pc::lo16(r.edx);
}

void mouse_set_pos(int x, int y) {
    mouse_call(0x0004, uint32_t(x), uint32_t(y));
}

int mouse_edge_bits() {
    int bits = 0;
    if (mouse.y < 4) bits += 1;
    if (mouse.y > 8) bits += 2;
    if (mouse.x < 4) bits += 4;
    if (mouse.x > 8) bits += 8;
    return bits;
}
