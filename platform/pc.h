// The virtual PC under the graphics library: conventional memory, software interrupts with
// registers, I/O ports and a clock, backed by a host (a real window or a headless one).
//
// The library reaches it only through int386(), inp()/outp() and flat(). Everything else in
// this header is the machine's side: power-on with a configuration, the host's input, and the
// test hooks that look at the card from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// --- Configuration -------------------------------------------------------------------------

enum class HostKind { window, headless, web };

struct VideoMode {
    uint16_t number = 0;
    uint16_t width = 0, height = 0;
    bool hardware_supported = true;  // ModeAttributes bit 0
};

enum class VbeInfoAnswer { ok, fails, wrong_signature };

struct CardConfig {
    bool vbe = true;                                // false: INT 10h 4Fxxh are unknown functions
    VbeInfoAnswer info_answer = VbeInfoAnswer::ok;  // how 4F00h answers
    int granularity_kb = 64;                        // WinGranularity as reported (any value)
    std::vector<VideoMode> modes = {
        {0x100, 640, 400, true}, {0x101, 640, 480, true}, {0x103, 800, 600, true}};
    uint32_t vram_bytes = 1u << 20;
};

struct Config {
    HostKind host = HostKind::headless;
    CardConfig card;
    bool mouse_driver = true;
    int retrace_hz = 60;          // 0: no pacing, the retrace bit toggles at every read
    int scale = 0;                // window host: integer scale, 0 = largest that fits
    std::string script;           // headless host: path of the input script ("" = none)
    std::string script_text;      // headless host: the script itself, used when set
    std::string capture_dir;      // headless host: where `capture` events write PNG files
    std::string last_frame;       // PNG written with the last graphics frame before text mode
    int idle_timeout_ms = 60000;  // headless: close request this long after the last event
    std::string canvas;           // web host: CSS selector of the page's canvas
};

// Reads the settings from the environment (INK_HOST, INK_SCALE, INK_RETRACE_HZ, INK_SCRIPT,
// INK_CAPTURE_DIR, INK_LAST_FRAME, INK_IDLE_TIMEOUT_MS, INK_VBE, INK_MOUSE, INK_CANVAS). A setting
// that cannot be read is reported on standard error and the program ends with status 2.
Config config_from_env();

// Powers the machine on afresh with `config`; a machine that was running is switched off first.
// The first int386/inp/outp/flat call on a machine that was never powered on boots it from the
// environment.
void boot(const Config& config);
// Switches the machine off: the host writes its last frame and closes its window.
void power_off();
bool running();

// --- What the outside sees --------------------------------------------------------------------

// Counters of calls that reached the video BIOS (reset at boot). 64 bits: hours of palette
// effects pass 2^31 DAC writes.
struct Counters {
    int64_t int10 = 0;                       // every INT 10h
    int64_t set_mode = 0;                    // INT 10h 00h
    int64_t vbe_calls = 0;                   // every INT 10h 4Fxxh
    int64_t vbe_set_window = 0;              // 4F05h BH=0
    std::vector<uint32_t> window_positions;  // DX of 4F05h set-window calls (the newest million)
    int64_t dpmi_real_mode_calls = 0;
    int64_t dac_index_writes = 0;  // port 3C8h
    int64_t dac_data_writes = 0;   // port 3C9h
    int64_t retrace_reads = 0;     // port 3DAh
};
Counters& counters();

// The BIOS video mode now set: 03h text, 13h, or a VBE mode number.
int video_mode();
// The current picture: width × height palette indices as scanned out of VRAM (empty in text
// mode), and the DAC's 256 six-bit entries.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t dac[768] = {};
};
Frame scan_out();
// The current picture without a copy, for a frame grabber: valid until the program runs again.
// `pixels` are width × height palette indices (null in text mode), to be read through
// `dac_mask`. Bytes outside [changed_from, changed_to) are as they were at the watcher's
// previous view (the whole picture counts as changed after a mode set); the range may be
// larger than what really changed, never smaller.
struct FrameView {
    int width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    const uint8_t* dac = nullptr;  // 768 six-bit entries
    uint8_t dac_mask = 0xFF;
    uint32_t changed_from = 0, changed_to = 0;
};
// Every reader of the picture's changes has a watcher of its own, so that each learns what
// changed since it last looked, whoever else looked meanwhile. A new watcher's first view counts
// the whole picture as changed. Watchers end with the machine.
int watch_picture();
void unwatch_picture(int watcher);
// The picture as `watcher` sees it; its record of changes starts afresh. A watcher that is not
// (or no longer) one sees the whole picture as changed.
FrameView view_frame(int watcher);
// The whole video memory, for tests that read the frame back through the card.
const uint8_t* vram();
uint32_t vram_size();
// Writes a frame as an indexed-colour PNG (palette = DAC scaled to 8 bits). False on failure.
bool write_png(const std::string& path, const Frame& frame);
// Reads an indexed PNG written by write_png back into a frame. False when it cannot.
bool read_png(const std::string& path, Frame& frame);

// Time since power-on in nanoseconds, on the host's clock (virtual on the headless host).
uint64_t now_ns();

// A request to end the program (window closed, SIGINT/SIGTERM, the script's `close`).
bool close_requested();
void request_close();

// --- Input from the host ----------------------------------------------------------------------

// Named keys: set-1 make codes. Keys with a character carry it in `ascii`; keys without one
// (arrows, function keys) carry 0 and reach the console as 0 followed by the scan code.
struct Key {
    uint8_t scan = 0;
    uint8_t ascii = 0;
    bool extended = false;  // sent with an E0h prefix (grey arrows, right Ctrl/Alt, ...)
};
// Looks up a key by name ("Enter", "Backspace", "Esc", "Space", "Tab", "Up", "Down", "Left",
// "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1".."F12", "Ctrl", "Alt", "Shift") or
// a single printable character. False when there is no such key.
bool key_by_name(const std::string& name, Key& key);
// A key went down or up; the machine routes it to vector 9 when hooked, else to the BIOS buffer.
void key_event(const Key& key, bool down);
// The pointer is over picture pixel (x, y) of the current mode's width × height.
void mouse_motion(int x, int y);
void mouse_button(int bit, bool down);  // bit 0 left, 1 right, 2 middle

// Headless host: adds the events of an input script (see platform/script.h), their times
// counted from now. False, with the reason in `error`, when the script does not parse or the
// host is not the headless one.
bool add_script(const std::string& text, std::string& error);

// Headless host: `observer` is called at every retrace start that the virtual clock reaches,
// with its time, while the picture of that frame is in VRAM (a frame grabber for tools).
// Null removes it.
using RetraceObserver = void (*)(void* user, uint64_t t_ns);
void set_retrace_observer(RetraceObserver observer, void* user);

// Called by a host when it needs the machine to pass time: the window host sleeps, the headless
// host advances its virtual clock and delivers script events due on the way.
void wait_until_ns(uint64_t t);

}  // namespace pc
