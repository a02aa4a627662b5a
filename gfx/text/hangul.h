// Hangul glyph composition from the font store, and the fetch of a Latin glyph.
//
// Glyph bitmaps are one bit per pixel, 1 = ink, bit 7 the leftmost pixel, rows top to bottom.
// A 16 × 16 glyph is 32 bytes (row r = bytes 2r, 2r + 1); an 8 × 16 glyph is 16 bytes (row r =
// byte r). In a Hangul array the glyph of component index i in set s starts at byte
// 32 × (s × glyphs per set + i): 20 initials, 22 medials, 28 finals per set. Index 0 of every
// set stands for a missing component and is never read.
#pragma once

#include <cstdint>

// The one glyph work buffer of all text routines: a Hangul syllable fills all 32 bytes, a
// Latin character bytes 0-15.
using GlyphBuffer = uint8_t[32];
extern GlyphBuffer glyph_buffer;

inline constexpr int HANGUL_INITIAL_SETS = 8;
inline constexpr int HANGUL_MEDIAL_SETS = 4;
inline constexpr int HANGUL_FINAL_SETS = 4;
inline constexpr int HANGUL_INITIALS_PER_SET = 20;
inline constexpr int HANGUL_MEDIALS_PER_SET = 22;
inline constexpr int HANGUL_FINALS_PER_SET = 28;
inline constexpr int HANGUL_GLYPH_BYTES = 32;
inline constexpr int LATIN_GLYPH_BYTES = 16;
inline constexpr int LATIN_GLYPHS = 128;

// The font store's arrays, and the font files, which hold them byte for byte: hangul.fnt the
// initials, medials and finals one after the other, english.fnt the Latin glyphs.
inline constexpr int HANGUL_INITIALS_BYTES =
    HANGUL_INITIAL_SETS * HANGUL_INITIALS_PER_SET * HANGUL_GLYPH_BYTES;
inline constexpr int HANGUL_MEDIALS_BYTES =
    HANGUL_MEDIAL_SETS * HANGUL_MEDIALS_PER_SET * HANGUL_GLYPH_BYTES;
inline constexpr int HANGUL_FINALS_BYTES =
    HANGUL_FINAL_SETS * HANGUL_FINALS_PER_SET * HANGUL_GLYPH_BYTES;
inline constexpr int HANGUL_MEDIALS_AT = HANGUL_INITIALS_BYTES;  // in hangul.fnt
inline constexpr int HANGUL_FINALS_AT = HANGUL_MEDIALS_AT + HANGUL_MEDIALS_BYTES;
inline constexpr int HANGUL_FONT_BYTES = HANGUL_FINALS_AT + HANGUL_FINALS_BYTES;
inline constexpr int LATIN_FONT_BYTES = LATIN_GLYPHS * LATIN_GLYPH_BYTES;

// Johab 5-bit field value -> component index (0 = none: fill code or not a jamo).
// Initials 1-19: ㄱ ㄲ ㄴ ㄷ ㄸ ㄹ ㅁ ㅂ ㅃ ㅅ ㅆ ㅇ ㅈ ㅉ ㅊ ㅋ ㅌ ㅍ ㅎ.
inline constexpr uint8_t INITIAL_INDEX[32] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                              10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0,
                                              0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
// Medials 1-21: ㅏ ㅐ ㅑ ㅒ ㅓ ㅔ ㅕ ㅖ ㅗ ㅘ ㅙ ㅚ ㅛ ㅜ ㅝ ㅞ ㅟ ㅠ ㅡ ㅢ ㅣ.
inline constexpr uint8_t MEDIAL_INDEX[32] = {0,  0,  0, 1,  2,  3,  4,  5,  0,  0,  6,
                                             7,  8,  9, 10, 11, 0,  0,  12, 13, 14, 15,
                                             16, 17, 0, 0,  18, 19, 20, 21, 0,  0};
// Finals 1-27: ㄱ ㄲ ㄳ ㄴ ㄵ ㄶ ㄷ ㄹ ㄺ ㄻ ㄼ ㄽ ㄾ ㄿ ㅀ ㅁ ㅂ ㅄ ㅅ ㅆ ㅇ ㅈ ㅊ ㅋ ㅌ ㅍ ㅎ.
inline constexpr uint8_t FINAL_INDEX[32] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                            10, 11, 12, 13, 14, 15, 16, 0,  17, 18, 19,
                                            20, 21, 22, 23, 24, 25, 26, 27, 0,  0};

// Shape sets, by medial index 0-21: the initial's set without and with a final, the final's set.
inline constexpr uint8_t INITIAL_SET_OPEN[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3,
                                                 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0};
inline constexpr uint8_t INITIAL_SET_CLOSED[22] = {0, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7,
                                                   7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5};
inline constexpr uint8_t FINAL_SET[22] = {0, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0,
                                          2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1};
// The medial's set, by initial index 0-19: ㄱ and ㅋ (and no initial) keep their own shapes.
inline constexpr uint8_t MEDIAL_SET_OPEN[20] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                                1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
inline constexpr uint8_t MEDIAL_SET_CLOSED[20] = {0, 2, 3, 3, 3, 3, 3, 3, 3, 3,
                                                  3, 3, 3, 3, 3, 3, 2, 3, 3, 3};

// The components of one character and the sets their glyphs come from.
struct HangulParts {
    int initial = 0, medial = 0, final = 0;  // indices, 0 = none
    int initial_set = 0, medial_set = 0, final_set = 0;
};

// Sets for the component indices of one character: the initial's set follows the vowel, the
// medial's the initial, both split by whether a final follows; the final's set follows the vowel.
constexpr HangulParts hangul_parts(int initial, int medial, int final) {
    HangulParts parts{initial, medial, final};
    parts.final_set = FINAL_SET[medial];
    if (final == 0) {
        parts.medial_set = MEDIAL_SET_OPEN[initial];
        parts.initial_set = INITIAL_SET_OPEN[medial];
    } else {
        parts.medial_set = MEDIAL_SET_CLOSED[initial];
        parts.initial_set = INITIAL_SET_CLOSED[medial];
    }
    return parts;
}

// The parts of Johab code (first byte × 256 + second byte); bit 15 is not examined.
constexpr HangulParts johab_parts(uint16_t code) {
    return hangul_parts(INITIAL_INDEX[(code >> 10) & 31], MEDIAL_INDEX[(code >> 5) & 31],
                        FINAL_INDEX[code & 31]);
}

// Byte offsets of a glyph inside hangul_initials, hangul_medials and hangul_finals.
constexpr int initial_glyph_offset(int set, int index) {
    return HANGUL_GLYPH_BYTES * (set * HANGUL_INITIALS_PER_SET + index);
}
constexpr int medial_glyph_offset(int set, int index) {
    return HANGUL_GLYPH_BYTES * (set * HANGUL_MEDIALS_PER_SET + index);
}
constexpr int final_glyph_offset(int set, int index) {
    return HANGUL_GLYPH_BYTES * (set * HANGUL_FINALS_PER_SET + index);
}

// Composes the Johab character at p[0], p[1] (p[0] has its high bit set) into all 32 bytes of
// glyph_buffer: the initial is copied (or the buffer cleared), then medial and final OR-ed in.
void compose_hangul(const uint8_t* p);
// Copies the Latin glyph of *c into glyph_buffer bytes 0-15; a byte of 128 or more, beyond the
// font's 128 glyphs, gives a blank glyph.
void latin_glyph(const uint8_t* c);
// dst[k] |= src[k] for k = 0 .. n - 1.
void or_bytes(uint8_t* dst, const uint8_t* src, int n);
