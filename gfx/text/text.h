// Formatted text of mixed Korean (Johab) and Latin characters, glyph effects, one Latin
// character.
//
// A byte of 80h or more starts a two-byte Johab character drawn 16 pixels wide; any other byte
// is a Latin character 8 pixels wide; glyphs are 16 rows high. A character always starts at
// x + 8 × (offset of its first byte), so a text is 8 pixels wide per byte.
#pragma once

#include <cstdint>

// Text flags; only the low byte of a flags argument is examined.
inline constexpr int TEXT_GRADIENT = 0x01;   // glyph row r in colour + r (mod 256)
inline constexpr int TEXT_UNDERLINE = 0x02;  // row 14 of a Hangul glyph, row 15 of a Latin one
inline constexpr int TEXT_BOLD = 0x04;       // strokes one pixel thicker to the left
inline constexpr int TEXT_SHADOW = 0x08;     // only the fringe right of and below the strokes
inline constexpr int TEXT_OUTLINE = 0x10;    // only the ring around the strokes
// Exactly 11h (not outline with gradient): darken what lies under the glyphs instead.
inline constexpr int TEXT_DARKEN = 0x11;

// Bytes of the formatting buffer: a formatted text is cut after 99 bytes.
inline constexpr int TEXT_BUFFER_BYTES = 100;

// Formats by the printf rules and draws the text with its top-left corner at (x, y), through
// put_pixel. In darken mode the colour is unused and every ink pixel below row 0 of the screen
// darkens the back buffer instead.
[[gnu::format(printf, 5, 6)]] void draw_text(int32_t x, int32_t y, int flags, int colour,
                                             const char* format, ...);
// As draw_text, drawing only the characters that start at byte positions 0 to `last`, with
// pixels written straight into the back buffer: a pixel of the left half of a Hangul glyph
// needs its row to be 0 or more, every other pixel row 1 or more. Darken mode ignores `last`.
[[gnu::format(printf, 6, 7)]] void draw_text_n(int32_t x, int32_t y, int flags, int colour,
                                               int last, const char* format, ...);
// Draws UTF-8 text (not a format: every byte is text) with its top-left corner at (x, y), with
// the flags of draw_text, through put_pixel. Hangul syllables U+AC00-U+D7A3 and the jamo
// U+3131-U+3163 are drawn as their Johab codes are by draw_text, 16 pixels wide; ASCII as the
// Latin font has it, 8 wide; any other character, and each malformed part of the bytes (an
// overlong form, a surrogate, a stray or missing continuation byte), as a box UTF8_BOX_WIDTH
// wide. Reads up to the terminating zero, keeping no copy; a null text draws nothing.
void draw_utf8_text(int32_t x, int32_t y, int flags, int colour, const char* utf8);
// The width in pixels draw_utf8_text takes for the text: 8 per ASCII character, 16 per Hangul
// character, UTF8_BOX_WIDTH per box. 0 for a null or empty text; INT32_MAX at most.
int32_t utf8_text_width(const char* utf8);
inline constexpr int UTF8_BOX_WIDTH = 8;
// The Latin glyph of the low byte of c (blank for 128 and above) at (x, y), through put_pixel.
void draw_char(int32_t x, int32_t y, int c, int colour);

// Effects, in place on glyph_buffer: on a 16 × 16 glyph (32 bytes) and an 8 × 16 one (16 bytes).
// Bits never cross a byte: the two halves of a Hangul row are two separate columns of 8.
void glyph_outline16();
void glyph_shadow16();
void glyph_bold16();
void glyph_outline8();
void glyph_shadow8();
void glyph_bold8();
