// Palette files: a file of 768 bytes or more becomes the current palette (its first 768 bytes,
// six bits of each as the DAC keeps them) and the DAC shows it; a shorter one changes neither.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gfx/display/palette.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch;
    write_bytes("colours.pal", data, size);
    // A known state before the load: the default palette, in memory and in the DAC.
    std::memcpy(current_palette, default_palette, sizeof current_palette);
    set_palette(current_palette);
    std::vector<uint8_t> before(default_palette, default_palette + 768);

    load_palette_file("colours.pal");
    std::vector<uint8_t> current(current_palette, current_palette + 768);
    std::vector<uint8_t> dac = read_dac();
    if (size < 768) {
        FUZZ_CHECK(current == before);
        FUZZ_CHECK(dac == before);
        return 0;
    }
    std::vector<uint8_t> file(data, data + 768);
    for (uint8_t& v : file) v &= 0x3F;  // the DAC keeps six bits
    FUZZ_CHECK(current == file);
    FUZZ_CHECK(dac == file);
    return 0;
}
