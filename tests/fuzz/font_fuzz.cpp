// Font files: hangul.fnt and english.fnt of any length (or missing) fill the font store from
// their first bytes on, a short file leaves the rest zero, a long one is cut at the store's
// size, and a missing one leaves the store as it was.
//
// Input: one byte of flags (bit 0: hangul.fnt exists, bit 1: english.fnt exists), the length
// of hangul.fnt as 16 bits little-endian, then hangul.fnt's bytes and english.fnt's bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gfx/display/screen.h"
#include "gfx/files/data_files.h"
#include "gfx/text/fonts.h"

namespace {

struct Section {
    uint8_t* bytes;
    size_t size;
};
const Section HANGUL[] = {{hangul_initials, sizeof hangul_initials},
                          {hangul_medials, sizeof hangul_medials},
                          {hangul_finals, sizeof hangul_finals}};
const Section LATIN[] = {{latin_font, sizeof latin_font}};

template <size_t N>
std::vector<uint8_t> store(const Section (&sections)[N]) {
    std::vector<uint8_t> all;
    for (const Section& s : sections) all.insert(all.end(), s.bytes, s.bytes + s.size);
    return all;
}

template <size_t N>
void fill(const Section (&sections)[N], uint8_t value) {
    for (const Section& s : sections) std::memset(s.bytes, value, s.size);
}

// What the store must hold after a load: the file's first bytes, zero past a short file; the
// store as it was when no file of that name is found anywhere.
std::vector<uint8_t> expected(const char* name, const std::vector<uint8_t>& before) {
    bool exists = false;
    std::vector<uint8_t> file = read_bytes(data_file_path(name), &exists);
    if (!exists) return before;
    file.resize(before.size(), 0);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch;
    if (size < 3) return 0;
    uint8_t flags = data[0];
    size_t hangul = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    if (flags & 1) write_bytes("hangul.fnt", data + 3, hangul);
    if (flags & 2) write_bytes("english.fnt", data + 3 + hangul, size - 3 - hangul);

    fill(HANGUL, 0xA5);
    fill(LATIN, 0x5A);
    std::vector<uint8_t> want_hangul = expected("hangul.fnt", store(HANGUL));
    std::vector<uint8_t> want_latin = expected("english.fnt", store(LATIN));
    load_fonts();
    FUZZ_CHECK(store(HANGUL) == want_hangul);
    FUZZ_CHECK(store(LATIN) == want_latin);
    return 0;
}
