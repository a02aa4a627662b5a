// VESA BIOS Extension through the DPMI host.
#include "gfx/display/vesa.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/display/screen.h"
#include "gfx/error.h"
#include "platform/pc.h"

namespace {

uint16_t transfer_segment = 0;  // real-mode segment of the transfer buffer
uint8_t* transfer = nullptr;    // its flat address

int16_t word_at(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// The mode numbers the card listed at its last detection (VideoModePtr of 4F00h, up to FFFFh),
// kept before any later call can overwrite the list.
constexpr int MODES_KEPT = 64;
uint16_t listed_modes[MODES_KEPT];
int listed_count = 0;

void keep_mode_list(const uint8_t* info) {
    listed_count = 0;
    const uint32_t offset = static_cast<uint16_t>(word_at(info + 14));
    const uint32_t segment = static_cast<uint16_t>(word_at(info + 16));
    const uint32_t list = segment * 16 + offset;
    for (int i = 0; i < MODES_KEPT; ++i) {
        const uint8_t* p = pc::flat(list + 2 * uint32_t(i));
        const uint8_t* q = pc::flat(list + 2 * uint32_t(i) + 1);
        if (!p || !q) break;
        const uint16_t mode = static_cast<uint16_t>(p[0] | q[0] << 8);
        if (mode == 0xFFFF) break;
        listed_modes[listed_count++] = mode;
    }
}

std::string hex_mode(int mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", unsigned(mode) & 0xFFFF);
    return text;
}

// Why `mode` cannot be set, as the rest of a line after "mode 101h ".
void mode_refused(int mode, const std::string& why) {
    gfx_set_error("mode " + hex_mode(mode) + " " + why);
}

// The modes of the last detection that the card's hardware supports, with their sizes, and
// the BIOS's 13h: "100h (640 × 400), 101h (640 × 480) and 13h (320 × 200)". Asks the card about
// each (4F01h), which overwrites the transfer buffer.
std::string offered_modes() {
    std::string said;
    auto add = [&](const std::string& part, bool last) {
        said += (said.empty() ? "" : last ? " and " : ", ") + part;
    };
    for (int i = 0; i < listed_count; ++i) {
        std::memset(transfer, 0, 256);
        if (!vbe_call(0x4F01, 0, listed_modes[i], 0)) continue;
        if (!(word_at(transfer + 0) & 1)) continue;
        add(hex_mode(listed_modes[i]) + " (" + std::to_string(word_at(transfer + 18)) + " × " +
                std::to_string(word_at(transfer + 20)) + ")",
            false);
    }
    add("13h (320 × 200)", true);
    return said;
}

}  // namespace

void vbe_buffer_alloc() {
    pc::Regs r;
    r.eax = 0x0100;  // DPMI 0100h: allocate DOS memory
    r.ebx = 0x0020;  // 32 paragraphs, 512 bytes
    pc::int386(0x31, r);
    if (r.cflag) {
        transfer = nullptr;
        return;
    }
    transfer_segment = pc::lo16(r.eax);
    transfer = pc::flat(uint32_t{transfer_segment} * 16);
}

int vbe_call(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
    if (!transfer) {
        gfx_set_error("no VBE call without a transfer buffer (vbe_buffer_alloc)");
        return 0;
    }
    pc::RealModeCall call;
    std::memset(&call, 0, sizeof call);
    call.eax = eax;
    call.ebx = ebx;
    call.ecx = ecx;
    call.edx = edx;
    call.es = transfer_segment;
    pc::Regs r;
    r.eax = 0x0300;  // DPMI 0300h: simulate real-mode interrupt
    r.ebx = 0x0010;  // INT 10h, no flags
    r.ecx = 0;       // no stack words
    r.ptr = &call;
    pc::int386(0x31, r);
    if (!r.cflag && call.eax == 0x004F) return 1;
    char said[96];
    std::snprintf(said, sizeof said, "VBE function %04Xh failed (AX %04Xh%s)",
                  unsigned(eax & 0xFFFF), unsigned(call.eax & 0xFFFF),
                  r.cflag ? ", the DPMI call refused" : "");
    gfx_set_error(said);
    return 0;
}

int vbe_detect() {
    listed_count = 0;
    vbe_buffer_alloc();
    if (!transfer) {
        gfx_set_error("no VESA BIOS: no conventional memory for its transfer buffer");
        return 0;
    }
    std::memset(transfer, 0, 252);
    if (!vbe_call(0x4F00, 0, 0, 0)) {
        gfx_set_error("no VESA BIOS: the video BIOS does not answer VBE function 4F00h");
        return 0;
    }
    uint8_t info[252];
    std::memcpy(info, transfer, sizeof info);
    if (std::memcmp(info, "VESA", 4) != 0) {
        gfx_set_error("no VESA BIOS: the video BIOS answers 4F00h without the \"VESA\" signature");
        return 0;
    }
    keep_mode_list(info);
    return 1;
}

int vbe_set_mode(int mode) {
    if (!vbe_call(0x4F02, uint32_t(mode), 0, 0)) {
        mode_refused(mode, "cannot be set: the card refuses it (VBE 4F02h)");
        return 0;
    }
    std::memset(transfer, 0, 256);
    if (!vbe_call(0x4F01, 0, uint32_t(mode), 0)) {
        mode_refused(mode, "gives no mode information (VBE 4F01h)");
        return 0;
    }
    uint8_t info[256];
    std::memcpy(info, transfer, sizeof info);
    if (!(word_at(info + 0) & 1)) {  // not supported by the hardware; the mode stays set
        mode_refused(mode, "is not supported by the card's hardware");
        return 0;
    }
    int granularity = word_at(info + 4);
    int shift = 0;
    while (shift <= 6 && (64 >> shift) != granularity) ++shift;
    if (shift > 6) {  // a granularity that no bank shift can express
        mode_refused(mode, "has a window granularity of " + std::to_string(granularity) +
                               " KB, which no bank step fits (1 to 64 KB, a power of two)");
        return 0;
    }
    int width = word_at(info + 18), height = word_at(info + 20);
    if (width <= 0 || height <= 0) {
        mode_refused(mode,
                     "gives a size of " + std::to_string(width) + " × " + std::to_string(height));
        return 0;
    }
    screen.width = width;
    screen.height = height;
    screen.size = width * height;
    screen.bank_shift = shift;
    return 1;
}

void vbe_set_bank(int bank) {
    if (bank == screen.current_bank) return;
    pc::Regs r;
    r.eax = 0x4F05;  // VBE 4F05h: set window position
    r.ebx = 0x0000;  // BH 0 set, BL 0 window A
    r.edx = uint32_t(bank << screen.bank_shift) & 0xFFFF;
    pc::int386(0x10, r);
    screen.current_bank = bank;
}

int vesa_init(int mode) {
    if (!vbe_detect()) {
        gfx_set_error("cannot open the display in mode " + hex_mode(mode) + ": " + gfx_error() +
                      "; only the BIOS mode 13h (320 × 200) can be opened");
        gfx_message(GfxMessageStream::output, "VESA BIOS Not Found !!!!");
        return -1;
    }
    if (!vbe_set_mode(mode)) {
        const std::string why = gfx_error();
        const std::string offered = offered_modes();  // its own calls may say more
        gfx_set_error("cannot open the display: " + why + "; the card offers " + offered);
        return -1;
    }
    screen.bank_count = screen.size / 65536;
    screen.bank_tail = screen.size % 65536;
    return 0;
}
