// The sprite bank: numbered 8-bit sprites loaded from a sprite bank file, and the writing of
// one.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SPRITE_BANK_MAX = 100;
// Largest width or height a sprite bank file may give a sprite.
constexpr int32_t SPRITE_SIDE_MAX = 4096;

// Sprite i is width[i] × height[i] pixels, row-major, colour 0 transparent. Slots from `count`
// on are zero. The bank owns the pixel blocks.
struct SpriteBank {
    int32_t width[SPRITE_BANK_MAX];
    int32_t height[SPRITE_BANK_MAX];
    int32_t count;
    uint8_t* pixels[SPRITE_BANK_MAX];
};

// The one bank of the library; sprite 0 is the pen.
extern SpriteBank sprite_bank;

// Reads sprite bank file `name`, appending its sprites to the bank from slot `count` on.
//  1  every sprite of the file was loaded;
//  0  not a sprite bank (wrong signature), or the load stopped at a sprite that is broken
//     (size below 0 or above SPRITE_SIDE_MAX, file ended early, no memory) or that would go
//     past the last slot; the whole sprites before it stay, the failing slot stays empty;
// -1  the file cannot be opened; the bank is unchanged.
int load_sprite_bank(const char* name);
// True when `name` is a sprite bank file that loads whole and holds at least one sprite; the
// bank is not touched.
bool sprite_bank_file_whole(const char* name);
// Releases every loaded pixel block and empties the bank.
void free_sprite_bank();

// The bytes of a sprite bank file holding sprites 0 .. count - 1 of `bank`: the signature, the
// count, then each sprite's width, height and pixels, integers little-endian. A count below 0
// is taken as 0, above SPRITE_BANK_MAX as SPRITE_BANK_MAX; a sprite whose width or height is
// below 0 or above SPRITE_SIDE_MAX, or that has pixels but no pixel block, is written as 0 × 0,
// so that the file always loads whole.
std::vector<uint8_t> sprite_bank_bytes(const SpriteBank& bank);
// Writes sprite_bank_bytes(bank) to `name` whole in place of any earlier file: under a
// temporary name beside it, flushed and renamed over it, so a failed write leaves the earlier
// file as it was. 0, or -1 with errno.
int save_sprite_bank(const char* name, const SpriteBank& bank);
