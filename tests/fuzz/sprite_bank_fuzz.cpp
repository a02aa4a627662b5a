// Sprite bank files: every loaded sprite's block holds exactly width × height bytes (all of
// them are read here, so the address sanitizer sees any short block), they are the file's
// bytes, the bank never goes past its last slot, and the result says whether the whole file
// was taken. Each file is loaded twice, the second time appending behind the first.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gfx/files/sprite_bank.h"

namespace {

struct Expected {
    int32_t width, height;
    const uint8_t* pixels;
};

// The file read the slow way: the result the load must give and the sprites it must add to a
// bank that already holds `loaded`.
int expect(const uint8_t* data, size_t size, int loaded, std::vector<Expected>& out) {
    static const char signature[28] = "Vardelonix ANI FILE VER 2.0";
    out.clear();
    if (size < 28 || std::memcmp(data, signature, 28) != 0) return 0;
    size_t pos = 28;
    if (size - pos < 4) return 0;
    auto n = static_cast<int32_t>(get_u32(data + pos));
    pos += 4;
    if (n < 0) return 0;
    for (int32_t k = 0; k < n; ++k) {
        if (loaded + static_cast<int>(out.size()) >= SPRITE_BANK_MAX) return 0;
        if (size - pos < 8) return 0;
        auto w = static_cast<int32_t>(get_u32(data + pos));
        auto h = static_cast<int32_t>(get_u32(data + pos + 4));
        pos += 8;
        if (w < 0 || h < 0 || w > SPRITE_SIDE_MAX || h > SPRITE_SIDE_MAX) return 0;
        size_t bytes = size_t(w) * size_t(h);
        if (size - pos < bytes) return 0;
        out.push_back({w, h, data + pos});
        pos += bytes;
    }
    return 1;
}

void check_bank(const std::vector<Expected>& sprites) {
    FUZZ_CHECK(sprite_bank.count == static_cast<int32_t>(sprites.size()));
    for (int i = 0; i < SPRITE_BANK_MAX; ++i) {
        if (i >= sprite_bank.count) {
            FUZZ_CHECK(sprite_bank.width[i] == 0 && sprite_bank.height[i] == 0);
            FUZZ_CHECK(sprite_bank.pixels[i] == nullptr);
            continue;
        }
        const Expected& e = sprites[size_t(i)];
        FUZZ_CHECK(sprite_bank.width[i] == e.width && sprite_bank.height[i] == e.height);
        FUZZ_CHECK(sprite_bank.pixels[i] != nullptr);
        size_t bytes = size_t(e.width) * size_t(e.height);
        // Byte by byte, so that a block shorter than width × height trips the sanitizer.
        const volatile uint8_t* block = sprite_bank.pixels[i];
        for (size_t b = 0; b < bytes; ++b) FUZZ_CHECK(block[b] == e.pixels[b]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch;
    write_bytes("pen.ani", data, size);
    free_sprite_bank();

    std::vector<Expected> bank, more;
    int first = expect(data, size, 0, bank);
    FUZZ_CHECK(load_sprite_bank("pen.ani") == first);
    check_bank(bank);

    int second = expect(data, size, sprite_bank.count, more);
    bank.insert(bank.end(), more.begin(), more.end());
    FUZZ_CHECK(load_sprite_bank("pen.ani") == second);
    check_bank(bank);
    FUZZ_CHECK(sprite_bank.count <= SPRITE_BANK_MAX);

    free_sprite_bank();
    check_bank({});
    return 0;
}
