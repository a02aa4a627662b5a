// Directory listing over DOS INT 21h 1Ah (set DTA), 2Fh (get DTA), 4Eh and 4Fh.
#include "gfx/files/directory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dos_search.h"
#include "platform/pc.h"

namespace {

constexpr int SLOT_BYTES = 13;

void set_dta(void* record) {
    pc::Regs r;
    r.eax = 0x1A00;
    r.ptr = record;
    pc::int386(0x21, r);
}

}  // namespace

bool list_directory(const char* pattern, int attributes, char (*names)[13], int capacity,
                    int32_t* count) {
    int n = 0;
    bool stopped_short = false;
    auto* record = static_cast<uint8_t*>(std::calloc(1, pc::DOS_SEARCH_RECORD_BYTES));
    if (record && pattern && names) {
        // The search writes into the current disk transfer area: point it at the record for
        // the listing, and back where it was before the record is released.
        pc::Regs get;
        get.eax = 0x2F00;
        pc::int386(0x21, get);
        void* previous = get.ptr;
        set_dta(record);

        pc::Regs r;
        r.eax = 0x4E00;  // find first
        r.ecx = uint32_t(attributes) & 0xFFFF;
        r.ptr = const_cast<char*>(pattern);
        pc::int386(0x21, r);
        while (!r.cflag && n < capacity) {
            char* slot = names[n];
            // A name is copied up to its zero byte and never past the slot, whatever the
            // record holds.
            const char* found = reinterpret_cast<const char*>(record + pc::DOS_FOUND_NAME);
            size_t len = strnlen(found, SLOT_BYTES - 1);
            std::memcpy(slot, found, len);
            std::memset(slot + len, 0, SLOT_BYTES - len);
            ++n;
            r = pc::Regs{};
            r.eax = 0x4F00;  // find next
            pc::int386(0x21, r);
        }
        // Found, with no slot left for it.
        stopped_short = !r.cflag;
        set_dta(previous);
    }
    std::free(record);
    if (count) *count = n;
    return stopped_short;
}
