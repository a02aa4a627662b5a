// The font store: the Latin glyphs and the Hangul components, read from the data files (glyph
// layout in gfx/text/hangul.h).
#pragma once

#include <cstdint>

#include "hangul.h"  // beside it, wherever the headers are installed

extern uint8_t latin_font[LATIN_FONT_BYTES];
extern uint8_t hangul_initials[HANGUL_INITIALS_BYTES];
extern uint8_t hangul_medials[HANGUL_MEDIALS_BYTES];
extern uint8_t hangul_finals[HANGUL_FINALS_BYTES];

// Reads hangul.fnt and english.fnt into the font store.
void load_fonts();
