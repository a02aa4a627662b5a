// The virtual PC as the graphics library sees it: conventional memory, software interrupts
// with registers and I/O ports, backed by a host (a real window, a headless one or a page).
//
// The library reaches the machine only through this bus. Powering it on with a configuration is
// in platform/power.h; looking at it from outside in platform/inspect.h; input from outside in
// platform/input.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The 32-bit register set of a protected-mode software interrupt.
struct Regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    uint16_t es = 0, ds = 0;
    uint32_t cflag = 0;  // carry flag after the call
    // A 64-bit host cannot pass a flat address in ES:EDI; the DPMI real-mode call record (INT 31h
    // 0300h), interrupt handlers (INT 21h 25h/35h), the disk transfer area (INT 21h 1Ah/2Fh)
    // and the find-first pattern (INT 21h 4Eh) travel here instead.
    void* ptr = nullptr;
};

inline uint16_t lo16(uint32_t r) {
    return static_cast<uint16_t>(r & 0xFFFF);
}
inline uint8_t lo8(uint32_t r) {
    return static_cast<uint8_t>(r & 0xFF);
}
inline uint8_t hi8(uint32_t r) {
    return static_cast<uint8_t>((r >> 8) & 0xFF);
}
inline void set_lo16(uint32_t& r, uint16_t v) {
    r = (r & 0xFFFF0000u) | v;
}
inline void set_lo8(uint32_t& r, uint8_t v) {
    r = (r & 0xFFFFFF00u) | v;
}
inline void set_hi8(uint32_t& r, uint8_t v) {
    r = (r & 0xFFFF00FFu) | (uint32_t{v} << 8);
}

// DPMI's real-mode call structure, in DPMI's own field layout.
struct [[gnu::packed]] RealModeCall {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
static_assert(sizeof(RealModeCall) == 50);

// An interrupt handler installed with INT 21h 25h; it runs when its IRQ is delivered.
using InterruptHandler = void (*)();

// Issue software interrupt `vector` (10h, 15h, 21h, 31h, 33h) with the registers in `r`.
void int386(int vector, Regs& r);
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
// The host address of linear address `linear` in the first megabyte (plus the 64 KB above it).
uint8_t* flat(uint32_t linear);
constexpr uint32_t MEMORY_BYTES = 0x110000;

// The machine asks the program to end (window closed, SIGINT/SIGTERM/SIGHUP, the script's
// `close`).
bool close_requested();
// The signal that asked the program to end since power-on (SIGINT, SIGTERM or SIGHUP), 0 when
// none did. Signal handlers are installed at the first power-on.
int close_signal();
// True when the host lost its display since power-on (the window host's connection to the X
// server broke): the program was asked to end then, and its run failed.
bool display_lost();
// True once a file that the machine writes of its own accord (the last frame, INK_LAST_FRAME)
// could not be written; the failure was reported on standard error, and the program should end
// with status 1.
bool output_lost();

// One thing that came in at the machine's keyboard, mouse or close request, as the host gave it.
// The machine keeps them in order beside what its devices do with them: the BIOS key buffer,
// the keyboard handler and the mouse driver get every key and movement as before.
struct InputEvent {
    enum class Kind : uint8_t { key_down, key_up, motion, button_down, button_up, close };
    Kind kind = Kind::close;
    uint8_t scan = 0;       // key_down, key_up: set-1 make code
    uint8_t ascii = 0;      // key_down, key_up: the character the key types, 0 for none
    bool extended = false;  // key_down, key_up: sent with an E0h prefix
    int x = 0, y = 0;       // motion, button_*: picture pixel of the current mode
    int button = 0;         // button_*: 0 left, 1 right, 2 middle
};
// The most input events kept for the program; when one more comes, the oldest is dropped, but
// never the close request.
constexpr size_t INPUT_EVENTS_KEPT = 256;
// Handles the host's input, then takes the oldest input event kept since power-on; false when
// none waits. The close request is one event however often it is made, a signal's included.
bool take_input_event(InputEvent& event);

// The window host's window, as a program changes it; the headless host has none, and refuses
// each, and the web host sets the page's title only. Titled by the program's name and scaled by the
// settings (INK_SCALE) until then. The title: false for a null one or where there is no window.
bool set_window_title(const char* title);
// The picture's scale out of full screen: 0 the largest that fits the desktop, as INK_SCALE=0;
// false for a negative scale, one larger than a window can be, or where there is no window.
bool set_window_scale(int scale);
// Full screen on or off, as Alt+Enter switches it; false where there is no window or the
// display refuses.
bool set_fullscreen(bool on);

}  // namespace pc
