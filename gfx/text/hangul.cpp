#include "gfx/text/hangul.h"

#include <cstring>

#include "gfx/display/screen.h"
#include "gfx/text/fonts.h"

GlyphBuffer glyph_buffer;

void or_bytes(uint8_t* dst, const uint8_t* src, int n) {
    for (int k = 0; k < n; ++k) dst[k] |= src[k];
}

void compose_hangul(const uint8_t* p) {
    const HangulParts parts = johab_parts(static_cast<uint16_t>(p[0] << 8 | p[1]));
    if (parts.initial != 0) {
        std::memcpy(glyph_buffer,
                    hangul_initials + initial_glyph_offset(parts.initial_set, parts.initial),
                    HANGUL_GLYPH_BYTES);
    } else {
        std::memset(glyph_buffer, 0, HANGUL_GLYPH_BYTES);
    }
    if (parts.medial != 0) {
        or_bytes(glyph_buffer, hangul_medials + medial_glyph_offset(parts.medial_set, parts.medial),
                 HANGUL_GLYPH_BYTES);
    }
    if (parts.final != 0) {
        or_bytes(glyph_buffer, hangul_finals + final_glyph_offset(parts.final_set, parts.final),
                 HANGUL_GLYPH_BYTES);
    }
}

void latin_glyph(const uint8_t* c) {
    if (*c >= LATIN_GLYPHS) {
        std::memset(glyph_buffer, 0, LATIN_GLYPH_BYTES);
        return;
    }
    std::memcpy(glyph_buffer, latin_font + LATIN_GLYPH_BYTES * *c, LATIN_GLYPH_BYTES);
}
