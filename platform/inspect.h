// Looking at the virtual PC from outside, for tests and tools: the calls that reached the
// card, the picture it shows and its changes, PNG frames, the clock, and a frame grabber at
// every retrace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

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

// A picture's size in pixels.
struct PictureSize {
    int width = 0, height = 0;
};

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
// A six-bit DAC level as 8 bits, spread over the whole range (63 becomes 255); bits above the
// six are not part of it.
constexpr uint8_t dac_to_8bit(uint8_t v) {
    v &= 0x3F;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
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
// A chunk a PNG carries besides the picture: `type` its four letters (ancillary ones, whose
// first letter is lower case), `data` its bytes.
struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
};
// Writes a frame as an indexed-colour PNG (palette = DAC scaled to 8 bits), and `chunks` after
// its palette, through replace_begin (platform/replace_file.h): what it refuses, this refuses.
// False on failure, with errno holding the cause as replace_failure names it.
bool write_png(const std::string& path, const Frame& frame,
               const std::vector<PngChunk>& chunks = {});
// Reads an indexed PNG written by write_png back into a frame. False when it cannot.
bool read_png(const std::string& path, Frame& frame);

// Time since power-on in nanoseconds, on the host's clock (virtual on the headless host).
uint64_t now_ns();

// The retrace schedule at `hz` retraces a second: retrace k starts at k / hz seconds, computed
// from k so that no rounding accumulates. Hosts that pass time stop at each of them, and a
// frame grabber sees them.
inline uint64_t retrace_start_ns(int hz, uint64_t k) {
    return uint64_t((unsigned __int128){k} * 1000000000u / unsigned(hz));
}
// The start of the first retrace after `t`; never, without retraces (hz 0).
inline uint64_t next_retrace_after_ns(int hz, uint64_t t) {
    if (hz <= 0) return UINT64_MAX;
    uint64_t k = uint64_t((unsigned __int128){t} * unsigned(hz) / 1000000000u);
    while (retrace_start_ns(hz, k) <= t) ++k;
    return retrace_start_ns(hz, k);
}

// Headless and web hosts: `observer` is called at every retrace start that the clock reaches,
// with its time, while the picture of that frame is in VRAM (a frame grabber for tools).
// Null removes it.
using RetraceObserver = void (*)(void* user, uint64_t t_ns);
void set_retrace_observer(RetraceObserver observer, void* user);

}  // namespace pc
