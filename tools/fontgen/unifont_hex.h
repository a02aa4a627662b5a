// Reader of GNU Unifont's .hex format: one glyph a line, "CODE:BITMAP" in hexadecimal, an
// 8 × 16 glyph as 32 digits, a 16 × 16 glyph as 64, row after row from the top.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct HexGlyph {
    int width = 0;               // 8 or 16
    std::vector<uint8_t> bytes;  // 16 or 32 bytes: row r is byte r (8 wide) or bytes 2r, 2r + 1
};

struct HexFont {
    std::unordered_map<uint32_t, HexGlyph> glyphs;
};

// Reads a whole .hex file. On any malformed line, duplicate code point or a file beyond a sane
// size, returns false with a reason in `error` and leaves `font` empty.
bool read_hex_font(const std::string& path, HexFont& font, std::string& error);
// Parses the text of a .hex file, as read_hex_font.
bool parse_hex_font(const std::string& text, HexFont& font, std::string& error);
