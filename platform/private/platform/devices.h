// Inside the virtual PC: the state its devices share, and each device's entry points. Private
// to the virtual PC and its tests: on the include path of nothing else.
#pragma once
#ifndef INK_PC_PRIVATE
#error "the virtual PC's own header; gfx and programs use pc.h, inspect.h, input.h, power.h"
#endif

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/pc.h"
#include "platform/power.h"

namespace pc {

struct Video {
    int mode = 3;
    int width = 0, height = 0;  // of the current graphics mode, 0 in text mode
    bool vbe_mode = false;
    uint8_t* vram = nullptr;     // the whole of video memory
    uint32_t window_offset = 0;  // VRAM offset that the A0000h window shows
    // One entry per watcher of the picture (watch_picture): the VRAM bytes [from, to) hold
    // everything written since that watcher last looked (empty when from >= to); the window's
    // own changes count once it is stored.
    struct Watch {
        bool live = false;
        uint32_t from = 0, to = 0;
    };
    std::vector<Watch> watches;
    uint8_t dac[768] = {};
    uint8_t dac_mask = 0xFF;
    int dac_write_index = 0, dac_write_step = 0;
    int dac_read_index = 0, dac_read_step = 0;
    uint64_t retrace_period_ns = 0;  // 0: no pacing
    uint64_t retrace_length_ns = 0;
    bool unpaced_bit = false;
    int retrace_last = -1;  // the retrace bit as last read
};

struct Mouse {
    bool driver = true;
    int xmin = 0, xmax = 639, ymin = 0, ymax = 199;
    int x = 0, y = 0;  // mouse units
    int buttons = 0;
    int unseen_press = 0;  // buttons pressed since the last read of the state
    int held_release = 0;  // releases kept back until that read, so no click goes unseen
};

struct Keyboard {
    std::deque<uint16_t> bios_buffer;  // scan << 8 | ascii
    // Keys that came while the BIOS buffer was full, oldest first: each goes in as a key is
    // taken out, so that a host never loses a key to a program that reads slower than it types.
    std::deque<uint16_t> held;
    int pending_scan = -1;  // DOS 08h: the scan code after a 0 byte
    uint8_t port60 = 0;
    std::deque<uint8_t> controller;      // bytes waiting for IRQ 1
    InterruptHandler vector9 = nullptr;  // null: the BIOS's own handler
    bool in_irq = false;
    bool eoi_pending = false;  // IRQ 1 delivered, its end of interrupt not yet sent
    static constexpr size_t BIOS_CAPACITY = 15;
    // A key beyond these is dropped, as a full BIOS buffer drops it.
    static constexpr size_t HELD_CAPACITY = 4096;
    static constexpr size_t CONTROLLER_CAPACITY = 16;
};

// The input events kept for the program (take_input_event), oldest first, and what it takes to
// keep them as events rather than states.
struct InputEvents {
    std::deque<InputEvent> kept;
    bool close_kept = false;  // the close request is one event, kept once
    int x = -1, y = -1;       // the pointer's picture pixel as last kept, -1 before any
    int buttons = 0;          // the buttons held, as kept
};
// Keeps `event`, dropping the oldest but the close request when INPUT_EVENTS_KEPT are kept
// already. A motion after
// a motion that has not been taken moves that one instead of adding one.
void keep_input_event(Machine& m, const InputEvent& event);
// Keeps the close request as an event, the first time only.
void keep_close_event(Machine& m);

// One entry a directory search found, as the search record reports it.
struct FoundEntry {
    uint8_t attribute = 0;
    uint16_t time = 0, date = 0;  // DOS packed forms
    uint32_t size = 0;
    char name[13] = {};  // the DOS name, zero-terminated
};

// A find-first search that find next continues; its number is kept in the search record.
struct DirectorySearch {
    uint32_t number = 0;
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

struct Dos {
    uint8_t* dta = nullptr;  // INT 21h 1Ah; null until set: the default one at PSP:0080h
    std::deque<DirectorySearch> searches;  // live searches, oldest first
    uint32_t next_search = 1;
    // Searches never finished are forgotten, oldest first, beyond this many.
    static constexpr size_t MAX_SEARCHES = 32;
};

struct Machine {
    Config config;
    std::unique_ptr<Host> host;
    uint8_t* memory = nullptr;
    uint32_t dos_next_segment = 0x1000;  // DPMI 0100h allocator
    Video video;
    Mouse mouse;
    Keyboard keyboard;
    Dos dos;
    Counters counters;
    InputEvents input_events;
    bool close_requested = false;
};

// The running machine, booted on first use.
Machine& machine();

// The picture's size before a graphics mode is set, and in text mode: what a host opens its
// window or canvas at, and what the mouse driver ranges over.
constexpr PictureSize PICTURE_BEFORE_MODE{640, 480};
// The picture's size: the graphics mode's, else PICTURE_BEFORE_MODE.
inline PictureSize picture_size(const Video& v) {
    return v.width > 0 ? PictureSize{v.width, v.height} : PICTURE_BEFORE_MODE;
}

// Devices, one file each.
// False, with the reason in `failure`, when there is no memory for it.
bool video_boot(Machine& m, BootFailure& failure);
void video_shutdown(Machine& m);
// watch_picture and view_frame for a host, which is handed the machine it belongs to.
int video_watch(Machine& m);
FrameView video_view(Machine& m, int watcher);
void video_int10(Machine& m, Regs& r);
bool video_port_read(Machine& m, uint16_t port, uint8_t& value);
bool video_port_write(Machine& m, uint16_t port, uint8_t value);
void mouse_int33(Machine& m, Regs& r);
bool keyboard_port_read(Machine& m, uint16_t port, uint8_t& value);
bool keyboard_port_write(Machine& m, uint16_t port, uint8_t value);
// Delivers IRQ 1 for bytes waiting at the controller when vector 9 is hooked.
void keyboard_deliver_irqs(Machine& m);
// Takes the oldest key out of a BIOS key buffer that is not empty; a key held back for want of
// room takes its place.
uint16_t bios_buffer_take(Keyboard& kb);
void dos_int21(Machine& m, Regs& r);
// DOS's directory search (platform/dos_find.cpp): INT 21h 1Ah set DTA, 2Fh get DTA, 4Eh find
// first and 4Fh find next. False, the registers untouched, for any other service of AH, and for
// these too in a web program built without the search (platform/no_directory_search.cpp).
bool dos_directory_service(Machine& m, Regs& r);
void dpmi_int31(Machine& m, Regs& r);
void bios_int15(Machine& m, Regs& r);
// The services reached from both modes: video BIOS, BIOS wait, DOS, mouse driver. False for a
// vector nobody answers.
bool bios_interrupt(Machine& m, int vector, Regs& r);
// Real-mode interrupt simulated for DPMI 0300h.
void real_mode_interrupt(Machine& m, int vector, RealModeCall& call);

}  // namespace pc
