// Video BIOS and VBE, video memory behind the A0000h window, the DAC and the retrace.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices.h"
#include "platform/replace_file.h"
#include "platform/same_bytes.h"
#include "platform/shown_name.h"

namespace pc {
namespace {

constexpr uint32_t WINDOW_LINEAR = 0xA0000;
constexpr uint32_t WINDOW_BYTES = 0x10000;
constexpr size_t WINDOW_POSITIONS_KEPT = size_t{1} << 20;

const VideoMode* find_mode(const Machine& m, int number) {
    for (const VideoMode& mode : m.config.card.modes) {
        if (mode.number == number) return &mode;
    }
    return nullptr;
}

// Stretches of the window compared at a time when it is stored: small enough that a pen stamp
// costs little more than itself, large enough that the comparison runs at memory speed.
constexpr uint32_t SYNC_CHUNK = 1024;
static_assert(WINDOW_BYTES % SYNC_CHUNK == 0);

// Every watcher hears of every change.
void mark_changed(Video& v, uint32_t from, uint32_t to) {
    for (Video::Watch& w : v.watches) {
        if (!w.live) continue;
        if (w.from >= w.to) {
            w.from = from;
            w.to = to;
            continue;
        }
        if (from < w.from) w.from = from;
        if (to > w.to) w.to = to;
    }
}

// The window is kept as a copy: a bank switch stores what the window holds into VRAM at the old
// position and loads the new position into it. Remapping pages of a shared-memory file instead
// costs a system call and page-table work per switch, several times more than the copies.
// Storing copies only the stretch from the first to the last chunk that differs from VRAM (a
// comparison reads as fast as a copy, and unchanged banks are then not written at all), and
// notes that stretch as changed for whoever looks at the frame next. Only the window's first
// `bytes` (rounded up to a chunk) are stored when fewer are asked for: the rest stays in the
// window, to be stored by a later switch or sync.
void sync_window(Machine& m, uint32_t bytes = WINDOW_BYTES) {
    Video& v = m.video;
    uint8_t* stored = v.vram + v.window_offset;
    const uint8_t* window = m.memory + WINDOW_LINEAR;
    uint32_t from = 0, to = bytes < WINDOW_BYTES
                                ? (bytes + SYNC_CHUNK - 1) / SYNC_CHUNK * SYNC_CHUNK
                                : WINDOW_BYTES;
    while (from < to && same_bytes(stored + from, window + from, SYNC_CHUNK)) {
        from += SYNC_CHUNK;
    }
    if (from == to) return;
    while (same_bytes(stored + to - SYNC_CHUNK, window + to - SYNC_CHUNK, SYNC_CHUNK)) {
        to -= SYNC_CHUNK;
    }
    std::memcpy(stored + from, window + from, to - from);
    mark_changed(v, v.window_offset + from, v.window_offset + to);
}

// A switch between positions that do not overlap is done in one pass, a chunk at a time: the
// window's chunk is compared with VRAM at the old position, stored there when it differs, and
// loaded from the new position while it is in the cache; the changed stretch is sync_window's.
// This took a present of five banks from about 2.7 to 2.2 times a copy of the frame. Lower is
// out of reach of any exact copy scheme: each switch has to read the window and the old bank (to
// know what changed) and load the new bank (so that reads see VRAM), so even a free comparison
// leaves present at twice a copy; remapping pages instead costs several times more. Nor did
// the chunk's work measure any faster done in a single pass over the three, with the next
// chunks prefetched, or compared with a copy of what was loaded (which stays in the cache).
//
// With GCC on x86-64 the chunk's loop is also built for AVX2, taken where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDEST_VECTORS
#endif

typedef uint8_t Bytes32 __attribute__((vector_size(32)));

// One chunk of a switch: stores the window's chunk at `stored` when it differs, then loads the
// chunk at `next` into it. Whether it differed.
WIDEST_VECTORS bool store_and_load(uint8_t* stored, uint8_t* window, const uint8_t* next) {
    Bytes32 diff = {};
    for (uint32_t i = 0; i < SYNC_CHUNK; i += 32) {
        Bytes32 a, b;
        std::memcpy(&a, window + i, 32);
        std::memcpy(&b, stored + i, 32);
        diff |= a ^ b;
    }
    uint64_t any = 0;
    for (int i = 0; i < 32; i += 8) {
        uint64_t part;
        std::memcpy(&part, reinterpret_cast<const uint8_t*>(&diff) + i, 8);
        any |= part;
    }
    if (any) std::memcpy(stored, window, SYNC_CHUNK);
    for (uint32_t i = 0; i < SYNC_CHUNK; i += 32) {
        Bytes32 c;
        std::memcpy(&c, next + i, 32);
        std::memcpy(window + i, &c, 32);
    }
    return any != 0;
}

void map_window(Machine& m, uint32_t offset) {
    Video& v = m.video;
    const uint32_t old = v.window_offset;
    uint8_t* window = m.memory + WINDOW_LINEAR;
    if (offset < old + WINDOW_BYTES && old < offset + WINDOW_BYTES) {
        // The new position is loaded once the old one is wholly stored.
        sync_window(m);
        std::memcpy(window, v.vram + offset, WINDOW_BYTES);
        v.window_offset = offset;
        return;
    }
    uint32_t from = WINDOW_BYTES, to = 0;
    for (uint32_t at = 0; at < WINDOW_BYTES; at += SYNC_CHUNK) {
        if (store_and_load(v.vram + old + at, window + at, v.vram + offset + at)) {
            if (from == WINDOW_BYTES) from = at;
            to = at + SYNC_CHUNK;
        }
    }
    if (from < to) mark_changed(v, old + from, old + to);
    v.window_offset = offset;
}

bool last_frame_lost = false;  // for the whole process: it outlives the machine

void set_graphics(Machine& m, int mode, int width, int height, bool vbe, bool clear) {
    Video& v = m.video;
    sync_window(m);
    // The picture that was on the screen before a mode change is the run's last frame so far.
    if (v.width > 0 && !m.config.last_frame.empty() &&
        !write_png(m.config.last_frame, scan_out())) {
        std::fprintf(stderr, "%s: cannot write the last frame to %s: %s\n",
                     program_invocation_short_name, shown_name(m.config.last_frame).c_str(),
                     replace_failure(errno).c_str());
        last_frame_lost = true;
    }
    v.mode = mode;
    v.width = width;
    v.height = height;
    v.vbe_mode = vbe;
    if (clear) std::memset(v.vram, 0, m.config.card.vram_bytes);
    mark_changed(v, 0, m.config.card.vram_bytes);  // the picture may have another shape
    // A mode set leaves the window at position 0; what it held is already in VRAM.
    std::memcpy(m.memory + WINDOW_LINEAR, v.vram, WINDOW_BYTES);
    v.window_offset = 0;
    if (m.host) m.host->mode_changed();
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint8_t* real_pointer(Machine& m, const Regs& r) {
    uint32_t linear = uint32_t{r.es} * 16 + (r.edi & 0xFFFF);
    if (linear + 256 > MEMORY_BYTES) return nullptr;
    return m.memory + linear;
}

void vbe_fail(Regs& r) {
    set_lo16(r.eax, 0x014F);
}
void vbe_ok(Regs& r) {
    set_lo16(r.eax, 0x004F);
}

// VBE 1.2: 4F00h return controller information (256 bytes at ES:DI).
void vbe_info(Machine& m, Regs& r) {
    const CardConfig& card = m.config.card;
    if (card.info_answer == VbeInfoAnswer::fails) return vbe_fail(r);
    uint8_t* block = real_pointer(m, r);
    if (!block) return vbe_fail(r);
    std::memset(block, 0, 256);
    std::memcpy(block, card.info_answer == VbeInfoAnswer::wrong_signature ? "VBE?" : "VESA", 4);
    put16(block + 4, 0x0102);
    uint16_t seg = r.es, off = static_cast<uint16_t>(r.edi);
    // The mode list and the OEM string live in the block's reserved area.
    uint8_t* list = block + 0x22;
    size_t n = 0;
    for (const VideoMode& mode : card.modes) {
        if (n == 40) break;
        put16(list + 2 * n++, mode.number);
    }
    put16(list + 2 * n, 0xFFFF);
    const char oem[] = "inkcraft virtual card";
    std::memcpy(block + 0xC0, oem, sizeof oem);
    put16(block + 6, static_cast<uint16_t>(off + 0xC0));
    put16(block + 8, seg);
    put16(block + 14, static_cast<uint16_t>(off + 0x22));
    put16(block + 16, seg);
    put16(block + 18, static_cast<uint16_t>(card.vram_bytes >> 16));
    vbe_ok(r);
}

// VBE 1.2: 4F01h return mode information (256 bytes at ES:DI).
void vbe_mode_info(Machine& m, Regs& r) {
    const VideoMode* mode = find_mode(m, lo16(r.ecx) & 0x3FFF);
    uint8_t* block = real_pointer(m, r);
    if (!mode || !block) return vbe_fail(r);
    std::memset(block, 0, 256);
    // Supported in hardware (bit 0), optional info (1), colour (3), graphics (4).
    put16(block + 0, static_cast<uint16_t>((mode->hardware_supported ? 0x01 : 0x00) | 0x1A));
    block[2] = 0x07;  // window A: exists, readable, writable
    block[3] = 0x00;  // no window B
    put16(block + 4, static_cast<uint16_t>(m.config.card.granularity_kb));
    put16(block + 6, 64);
    put16(block + 8, 0xA000);
    put16(block + 16, mode->width);
    put16(block + 18, mode->width);
    put16(block + 20, mode->height);
    block[22] = 8;
    block[23] = 16;
    block[24] = 1;
    block[25] = 8;  // bits per pixel
    block[26] = 1;
    block[27] = 4;  // packed pixel
    vbe_ok(r);
}

// VBE 1.2: 4F02h set mode (BX).
void vbe_set_mode(Machine& m, Regs& r) {
    uint16_t bx = lo16(r.ebx);
    if (bx & 0x4000) return vbe_fail(r);  // no linear frame buffer on this card
    const VideoMode* mode = find_mode(m, bx & 0x3FFF);
    if (!mode || uint32_t{mode->width} * mode->height > m.config.card.vram_bytes)
        return vbe_fail(r);
    set_graphics(m, mode->number, mode->width, mode->height, true, (bx & 0x8000) == 0);
    vbe_ok(r);
}

// VBE 1.2: 4F05h CPU video memory window control.
void vbe_window(Machine& m, Regs& r) {
    const int gran = m.config.card.granularity_kb;
    if (lo8(r.ebx) != 0 || gran <= 0) return vbe_fail(r);  // only window A
    if (hi8(r.ebx) == 1) {
        set_lo16(r.edx, static_cast<uint16_t>(m.video.window_offset / (uint32_t(gran) * 1024)));
        return vbe_ok(r);
    }
    if (hi8(r.ebx) != 0) return vbe_fail(r);
    m.counters.vbe_set_window++;
    uint16_t position = lo16(r.edx);
    // The record of positions is for tests; a machine running for days keeps only the newest.
    std::vector<uint32_t>& positions = m.counters.window_positions;
    if (positions.size() >= WINDOW_POSITIONS_KEPT) {
        positions.erase(positions.begin(), positions.begin() + WINDOW_POSITIONS_KEPT / 2);
    }
    positions.push_back(position);
    uint64_t offset = uint64_t{position} * uint32_t(gran) * 1024;
    if (offset + WINDOW_BYTES > m.config.card.vram_bytes) return vbe_fail(r);
    if (offset != m.video.window_offset) map_window(m, uint32_t(offset));
    vbe_ok(r);
}

uint64_t retrace_start(const Machine& m, uint64_t k) {
    return retrace_start_ns(m.config.retrace_hz, k);
}

uint64_t retrace_number(const Machine& m, uint64_t now) {
    uint64_t k = uint64_t((unsigned __int128){now} * unsigned(m.config.retrace_hz) / 1000000000u);
    while (retrace_start(m, k + 1) <= now) ++k;
    while (k > 0 && retrace_start(m, k) > now) --k;
    return k;
}

}  // namespace

bool video_boot(Machine& m, BootFailure& failure) {
    Video& v = m.video;
    uint32_t bytes = m.config.card.vram_bytes;
    if (bytes < WINDOW_BYTES) bytes = WINDOW_BYTES;
    m.config.card.vram_bytes = bytes;
    // Page-aligned, as the window is: a copy between two addresses a few bytes apart modulo a
    // page runs many times slower on current processors (each store seems to overlap the loads
    // after it), and calloc's blocks of this size start 16 bytes into a page.
    const size_t page = 4096, allocated = (size_t{bytes} + page - 1) / page * page;
    v.vram = static_cast<uint8_t*>(std::aligned_alloc(page, allocated));
    if (v.vram) std::memset(v.vram, 0, allocated);
    if (!v.vram) {
        failure = {1, std::string("cannot allocate video memory: ") + std::strerror(errno)};
        return false;
    }
    int hz = m.config.retrace_hz;
    v.retrace_period_ns = hz > 0 ? 1000000000ull / uint64_t(hz) : 0;
    v.retrace_length_ns = v.retrace_period_ns / 20;
    v.window_offset = 0;
    v.mode = 3;
    return true;
}

void video_shutdown(Machine& m) {
    std::free(m.video.vram);
    m.video.vram = nullptr;
}

void video_int10(Machine& m, Regs& r) {
    m.counters.int10++;
    uint8_t ah = hi8(r.eax);
    if (ah == 0x00) {
        m.counters.set_mode++;
        uint8_t al = lo8(r.eax);
        int mode = al & 0x7F;
        bool clear = (al & 0x80) == 0;
        if (mode == 0x13) {
            set_graphics(m, 0x13, 320, 200, false, clear);
        } else if (mode == 0x03 || mode == 0x02) {
            set_graphics(m, mode, 0, 0, false, false);
        }
        return;
    }
    if (ah == 0x4F && m.config.card.vbe) {
        m.counters.vbe_calls++;
        switch (lo8(r.eax)) {
            case 0x00:
                vbe_info(m, r);
                break;
            case 0x01:
                vbe_mode_info(m, r);
                break;
            case 0x02:
                vbe_set_mode(m, r);
                break;
            case 0x03:
                set_lo16(r.ebx, static_cast<uint16_t>(m.video.mode));
                vbe_ok(r);
                break;
            case 0x05:
                vbe_window(m, r);
                break;
            default:
                set_lo16(r.eax, 0x014F);
                break;
        }
    }
    // Other functions and a card without VBE leave the registers as they were.
}

bool video_port_read(Machine& m, uint16_t port, uint8_t& value) {
    Video& v = m.video;
    switch (port) {
        case 0x3C6:
            value = v.dac_mask;
            return true;
        case 0x3C7:
            value = 0;
            return true;
        case 0x3C8:
            value = static_cast<uint8_t>(v.dac_write_index);
            return true;
        case 0x3C9:
            value = v.dac[v.dac_read_index * 3 + v.dac_read_step];
            if (++v.dac_read_step == 3) {
                v.dac_read_step = 0;
                v.dac_read_index = (v.dac_read_index + 1) & 0xFF;
            }
            return true;
        case 0x3DA: {
            m.counters.retrace_reads++;
            m.host->poll();
            if (v.retrace_period_ns == 0) {
                v.unpaced_bit = !v.unpaced_bit;
                value = v.unpaced_bit ? 0x08 : 0x00;
                return true;
            }
            // The bit reads as the beam is now. A program reading the same value again is
            // polling for the edge, so time passes to that edge instead of being spun away; a
            // host that wakes late still reports the edge it waited for, so no frame is lost.
            uint64_t now = m.host->now_ns();
            uint64_t k = retrace_number(m, now);
            uint64_t start = retrace_start(m, k);
            bool in_retrace = now < start + v.retrace_length_ns;
            int state = in_retrace ? 0x08 : 0x00;
            if (state == v.retrace_last) {
                m.host->wait_until(in_retrace ? start + v.retrace_length_ns
                                              : retrace_start(m, k + 1));
                state ^= 0x08;
            }
            v.retrace_last = state;
            value = static_cast<uint8_t>(state);
            return true;
        }
        default:
            return false;
    }
}

bool video_port_write(Machine& m, uint16_t port, uint8_t value) {
    Video& v = m.video;
    switch (port) {
        case 0x3C6:
            v.dac_mask = value;
            return true;
        case 0x3C7:
            v.dac_read_index = value;
            v.dac_read_step = 0;
            return true;
        case 0x3C8:
            m.counters.dac_index_writes++;
            v.dac_write_index = value;
            v.dac_write_step = 0;
            return true;
        case 0x3C9:
            m.counters.dac_data_writes++;
            v.dac[v.dac_write_index * 3 + v.dac_write_step] = value & 0x3F;
            if (++v.dac_write_step == 3) {
                v.dac_write_step = 0;
                v.dac_write_index = (v.dac_write_index + 1) & 0xFF;
            }
            return true;
        default:
            return false;
    }
}

int video_mode() {
    return machine().video.mode;
}

const uint8_t* vram() {
    Machine& m = machine();
    sync_window(m);
    return m.video.vram;
}

uint32_t vram_size() {
    return machine().config.card.vram_bytes;
}

int video_watch(Machine& m) {
    Video& v = m.video;
    size_t slot = 0;
    while (slot < v.watches.size() && v.watches[slot].live) ++slot;
    if (slot == v.watches.size()) v.watches.emplace_back();
    v.watches[slot] = Video::Watch{true, 0, m.config.card.vram_bytes};
    return int(slot);
}

int watch_picture() {
    return video_watch(machine());
}

void unwatch_picture(int watcher) {
    Video& v = machine().video;
    if (watcher >= 0 && size_t(watcher) < v.watches.size()) v.watches[size_t(watcher)].live = false;
}

FrameView video_view(Machine& m, int watcher) {
    Video& v = m.video;
    // A view shows the picture alone: of the window, only what lies on it needs storing (the
    // last bank of a picture is mostly beyond it).
    const uint32_t picture = uint32_t(v.width) * uint32_t(v.height);
    sync_window(m, v.width == 0                 ? WINDOW_BYTES
                   : picture <= v.window_offset ? 0
                                                : picture - v.window_offset);
    Video::Watch unknown{false, 0, m.config.card.vram_bytes};
    const bool known =
        watcher >= 0 && size_t(watcher) < v.watches.size() && v.watches[size_t(watcher)].live;
    Video::Watch& w = known ? v.watches[size_t(watcher)] : unknown;
    FrameView f;
    f.dac = v.dac;
    f.dac_mask = v.dac_mask;
    if (v.width > 0) {
        f.width = v.width;
        f.height = v.height;
        f.pixels = v.vram;
        const uint32_t size = uint32_t(v.width) * uint32_t(v.height);
        if (w.from < w.to && w.from < size) {
            f.changed_from = w.from;
            f.changed_to = w.to < size ? w.to : size;
        }
    }
    w.from = w.to = 0;
    return f;
}

FrameView view_frame(int watcher) {
    return video_view(machine(), watcher);
}

Frame scan_out() {
    Machine& m = machine();
    sync_window(m);
    Frame f;
    const Video& v = m.video;
    std::memcpy(f.dac, v.dac, sizeof f.dac);
    if (v.width == 0) return f;
    f.width = v.width;
    f.height = v.height;
    f.pixels.assign(v.vram, v.vram + size_t(v.width) * v.height);
    if (v.dac_mask != 0xFF) {
        for (uint8_t& p : f.pixels) p &= v.dac_mask;
    }
    return f;
}

bool output_lost() {
    return last_frame_lost;
}

}  // namespace pc
