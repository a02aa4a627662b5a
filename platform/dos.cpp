// DOS INT 21h services, the DPMI host (INT 31h) and the BIOS wait (INT 15h 86h).
#include "platform/devices.h"

namespace pc {
namespace {

constexpr uint32_t DOS_MEMORY_END = 0xA000;  // first segment above conventional memory

// DOS 08h: one byte of console input without echo; keys without a character come as 0 and then
// their scan code.
uint8_t console_read(Machine& m) {
    Keyboard& kb = m.keyboard;
    if (kb.pending_scan >= 0) {
        auto scan = static_cast<uint8_t>(kb.pending_scan);
        kb.pending_scan = -1;
        return scan;
    }
    while (kb.bios_buffer.empty()) {
        if (close_requested()) return 0;
        m.host->wait_until(m.host->now_ns() + 1000000);
    }
    uint16_t word = bios_buffer_take(kb);
    auto ascii = static_cast<uint8_t>(word & 0xFF);
    if (ascii == 0 || ascii == 0xE0) {
        kb.pending_scan = word >> 8;
        return 0;
    }
    return ascii;
}

}  // namespace

uint64_t Host::time_of_day_ns() {
    return (12ull * 3600 * 1000000000ull + now_ns()) % DAY_NS;
}

void dos_int21(Machine& m, Regs& r) {
    r.cflag = 0;
    switch (hi8(r.eax)) {
        case 0x08:
            set_lo8(r.eax, console_read(m));
            break;
        case 0x0B: {
            const Keyboard& kb = m.keyboard;
            set_lo8(r.eax, (kb.pending_scan >= 0 || !kb.bios_buffer.empty()) ? 0xFF : 0x00);
            break;
        }
        case 0x2C: {
            uint64_t t = m.host->time_of_day_ns() / 10000000ull;  // hundredths
            set_hi8(r.edx, static_cast<uint8_t>((t / 100) % 60));
            set_lo8(r.edx, static_cast<uint8_t>(t % 100));
            set_lo8(r.ecx, static_cast<uint8_t>((t / 6000) % 60));
            set_hi8(r.ecx, static_cast<uint8_t>(t / 360000));
            break;
        }
        case 0x25:  // set interrupt vector AL to the handler in ptr
            if (lo8(r.eax) == 0x09) m.keyboard.vector9 = reinterpret_cast<InterruptHandler>(r.ptr);
            break;
        case 0x35:  // get interrupt vector AL; null stands for the BIOS's own handler
            r.ptr = lo8(r.eax) == 0x09 ? reinterpret_cast<void*>(m.keyboard.vector9) : nullptr;
            r.ebx = 0;
            r.es = 0;
            break;
        default:
            if (!dos_directory_service(m, r)) r.cflag = 1;
            break;
    }
}

void dpmi_int31(Machine& m, Regs& r) {
    r.cflag = 0;
    switch (lo16(r.eax)) {
        case 0x0100: {  // allocate DOS memory block: BX paragraphs
            uint32_t paragraphs = lo16(r.ebx);
            if (paragraphs == 0 || m.dos_next_segment + paragraphs > DOS_MEMORY_END) {
                r.cflag = 1;
                set_lo16(r.eax, 0x0008);
                set_lo16(r.ebx, static_cast<uint16_t>(DOS_MEMORY_END - m.dos_next_segment));
                return;
            }
            set_lo16(r.eax, static_cast<uint16_t>(m.dos_next_segment));
            set_lo16(r.edx, static_cast<uint16_t>(m.dos_next_segment));  // selector
            m.dos_next_segment += paragraphs;
            return;
        }
        case 0x0300: {  // simulate real-mode interrupt BL with the call record
            auto* call = static_cast<RealModeCall*>(r.ptr);
            if (!call) {
                r.cflag = 1;
                return;
            }
            m.counters.dpmi_real_mode_calls++;
            real_mode_interrupt(m, lo8(r.ebx), *call);
            return;
        }
        default:
            r.cflag = 1;
            return;
    }
}

void real_mode_interrupt(Machine& m, int vector, RealModeCall& call) {
    Regs r;
    r.eax = call.eax;
    r.ebx = call.ebx;
    r.ecx = call.ecx;
    r.edx = call.edx;
    r.esi = call.esi;
    r.edi = call.edi;
    r.es = call.es;
    r.ds = call.ds;
    if (!bios_interrupt(m, vector, r)) r.cflag = 1;
    call.eax = r.eax;
    call.ebx = r.ebx;
    call.ecx = r.ecx;
    call.edx = r.edx;
    call.esi = r.esi;
    call.edi = r.edi;
    call.es = r.es;
    call.ds = r.ds;
    call.flags = static_cast<uint16_t>((call.flags & ~1u) | (r.cflag ? 1u : 0u));
}

void bios_int15(Machine& m, Regs& r) {
    if (hi8(r.eax) != 0x86) {
        r.cflag = 1;
        return;
    }
    // Wait CX:DX microseconds.
    uint64_t us = (uint64_t{lo16(r.ecx)} << 16) | lo16(r.edx);
    m.host->wait_until(m.host->now_ns() + us * 1000);
    r.cflag = 0;
}

}  // namespace pc
