// VESA BIOS Extension through the DPMI host.
#include "gfx/display/vesa.h"

#include <cstdio>
#include <cstring>

#include "gfx/display/screen.h"
#include "platform/pc.h"

namespace {

uint16_t transfer_segment = 0;  // real-mode segment of the transfer buffer
uint8_t* transfer = nullptr;    // its flat address

int16_t word_at(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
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
    if (!transfer) return 0;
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
    return !r.cflag && call.eax == 0x004F;
}

int vbe_detect() {
    vbe_buffer_alloc();
    if (!transfer) return 0;
    std::memset(transfer, 0, 252);
    if (!vbe_call(0x4F00, 0, 0, 0)) return 0;
    uint8_t info[252];
    std::memcpy(info, transfer, sizeof info);
    return std::memcmp(info, "VESA", 4) == 0;
}

int vbe_set_mode(int mode) {
    if (!vbe_call(0x4F02, uint32_t(mode), 0, 0)) return 0;
    std::memset(transfer, 0, 256);
    if (!vbe_call(0x4F01, 0, uint32_t(mode), 0)) return 0;
    uint8_t info[256];
    std::memcpy(info, transfer, sizeof info);
    if (!(word_at(info + 0) & 1)) return 0;  // not supported by the hardware; the mode stays set
    int granularity = word_at(info + 4);
    int shift = 0;
    while (shift <= 6 && (64 >> shift) != granularity) ++shift;
    if (shift > 6) return 0;  // a granularity that no bank shift can express
    int width = word_at(info + 18), height = word_at(info + 20);
    if (width <= 0 || height <= 0) return 0;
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
        std::printf("VESA BIOS Not Found !!!!\n");
        std::fflush(stdout);
        return -1;
    }
    if (!vbe_set_mode(mode)) return -1;
    screen.bank_count = screen.size / 65536;
    screen.bank_tail = screen.size % 65536;
    return 0;
}
