// The keyboard interrupt handler: controller port 60h, end of interrupt on port 20h, and the
// vector-9 hook through DOS INT 21h 35h and 25h.
#include "gfx/input/keyboard.h"

#include "platform/pc.h"

KeyFlags key_flags = {};
volatile uint8_t last_scan = 0;
volatile uint8_t key_state[256] = {};

namespace {
// 1 while the key of that make code is held: set by its make code, cleared by its break code.
volatile uint8_t held[128] = {};
}  // namespace

namespace {

constexpr uint16_t KBD_DATA_PORT = 0x60;
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;

// The handler that was on vector 9 before kbd_install: the selector and offset that DOS
// reports, and, on this host, the handler itself.
struct SavedVector {
    uint32_t offset = 0;
    uint16_t selector = 0;
    void* handler = nullptr;
};
SavedVector saved_vector;

// The flag a set-1 make code (or its break code, make + 80h) drives; null for any other code.
volatile int32_t* flag_of(uint8_t make) {
    switch (make) {
        case 0x01:
            return &key_flags.key_esc;
        case 0x1C:
            return &key_flags.key_enter;
        case 0x1D:
            return &key_flags.key_ctrl;
        case 0x38:
            return &key_flags.key_alt;
        case 0x39:
            return &key_flags.key_space;
        case 0x48:
            return &key_flags.key_up;
        case 0x4B:
            return &key_flags.key_left;
        case 0x4D:
            return &key_flags.key_right;
        case 0x50:
            return &key_flags.key_down;
        default:
            return nullptr;
    }
}

}  // namespace

void kbd_handler() {
    // The virtual PC runs the handler between two of the program's calls into it, with further
    // keyboard interrupts held until the end of interrupt below; there are no registers to save.
    uint8_t byte = pc::inp(KBD_DATA_PORT);
    last_scan = byte;
    key_state[byte] = 1;
    // E0h and E1h are prefixes, not keys: the code after them holds or releases its key.
    if (byte != 0xE0 && byte != 0xE1) held[byte & 0x7F] = (byte & 0x80) ? 0 : 1;
    // E0h, the prefix of the extended keys, is a byte like any other: it matches no flag, and
    // the code after it drives the same flag as the key's counterpart on the main block.
    if (volatile int32_t* flag = flag_of(byte & 0x7F)) *flag = (byte & 0x80) ? 0 : 1;
    pc::outp(PIC_COMMAND_PORT, END_OF_INTERRUPT);
}

void kbd_install() {
    for (volatile uint8_t& entry : key_state) entry = 0;
    for (volatile uint8_t& entry : held) entry = 0;
    pc::Regs r;
    r.eax = 0x3509;  // DOS 35h: get interrupt vector 9 into ES:EBX (and ptr)
    pc::int386(0x21, r);
    saved_vector = {r.ebx, r.es, r.ptr};
    pc::Regs s;
    s.eax = 0x2509;  // DOS 25h: set interrupt vector 9 from DS:EDX (and ptr)
    s.ptr = reinterpret_cast<void*>(&kbd_handler);
    pc::int386(0x21, s);
}

bool key_held(int key) {
    return key > 0 && key < 0x80 && held[key] != 0;
}

bool any_key_held() {
    for (int k = 1; k < 0x80; ++k) {
        if (held[k]) return true;
    }
    return false;
}

void kbd_remove() {
    pc::Regs r;
    r.eax = 0x2509;
    r.edx = saved_vector.offset;
    r.ds = saved_vector.selector;
    r.ptr = saved_vector.handler;
    pc::int386(0x21, r);
}
