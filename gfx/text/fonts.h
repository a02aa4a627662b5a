// The font store: the Latin glyphs and the Hangul components, read from the data files (glyph
// layout in gfx/text/hangul.h).
#pragma once

#include <cstdint>

extern uint8_t latin_font[2048];
extern uint8_t hangul_initials[5120];
extern uint8_t hangul_medials[2816];
extern uint8_t hangul_finals[3584];

// Reads hangul.fnt and english.fnt into the font store.
void load_fonts();
