// Sprite blits: small 8-bit images drawn into the back buffer or another full-screen buffer.
//
// A sprite is passed as width w, height h and a block of w × h palette indices, row-major;
// its pixel (c, r) lands on (x + c, y + r). For the transparent blits a byte of 0 leaves the
// target pixel as it was. No blit modifies the pixel block it is given, and none writes
// outside its target.
#pragma once

#include <cstdint>

// Modes of blit_mask.
constexpr int MASK_DARKEN = 0;  // darken the target under each non-zero mask byte
constexpr int MASK_CLEAR = 1;   // set the target to colour 0 under each non-zero mask byte

// Copies the sprite's non-zero pixels run by run into the back buffer, clipped at all four
// screen edges. w or h <= 0, or a sprite wholly off the screen, draws nothing.
void blit_sprite(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels);
// blit_sprite into `target`, a full-screen buffer of the back buffer's layout.
void blit_sprite_to(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels,
                    uint8_t* target);
// A frame in colour 15 on row y - 1, row y + h + 1, column x - 1 and column x + w + 1
// (leaving row y + h and column x + w alone), then blit_sprite.
void blit_sprite_framed(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels);
// Sprite rows first_row to h - 1 only, each at its usual place; first_row = h draws nothing.
void blit_sprite_from_row(int32_t x, int32_t y, int32_t w, int32_t h, int32_t first_row,
                          const uint8_t* pixels);
// Every pixel, zeros included, drawn as put_pixel draws it.
void blit_sprite_opaque(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels);
// Every byte except those equal to the low 8 bits of `key`, clipped to the screen.
void blit_sprite_keyed(int32_t x, int32_t y, int32_t w, int32_t h, int key, const uint8_t* pixels);
// blit_sprite of the sprite mapped through the darken table (a byte that darkens to 0 is
// transparent); draws nothing when its w × h work block cannot be allocated.
void blit_sprite_darkened(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels);
// Under every non-zero byte of the w × h `mask`, darkens (MASK_DARKEN) or clears (MASK_CLEAR)
// the target pixel, clipped to the screen; any other mode draws nothing.
void blit_mask(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* mask, int mode);
