#include "tools/fontgen/unifont_hex.h"
#include "platform/shown_name.h"

#include <fstream>
#include <sstream>

namespace {

// Unifont's plane 0 file is under 4 MB; anything far beyond that is not a font.
constexpr std::streamoff MAX_FILE_BYTES = 64 << 20;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parse_line(const std::string& line, uint32_t& code, HexGlyph& glyph) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon < 4 || colon > 6) return false;
    code = 0;
    for (size_t i = 0; i < colon; ++i) {
        const int d = hex_digit(line[i]);
        if (d < 0) return false;
        code = code * 16 + static_cast<uint32_t>(d);
    }
    if (code > 0x10FFFF) return false;
    const size_t digits = line.size() - colon - 1;
    if (digits != 32 && digits != 64) return false;
    glyph.width = digits == 32 ? 8 : 16;
    glyph.bytes.clear();
    for (size_t i = colon + 1; i < line.size(); i += 2) {
        const int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        glyph.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

}  // namespace

bool parse_hex_font(const std::string& text, HexFont& font, std::string& error) {
    font.glyphs.clear();
    HexFont read;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        uint32_t code = 0;
        HexGlyph glyph;
        if (!parse_line(line, code, glyph)) {
            error = "line " + std::to_string(number) + ": not a glyph";
            return false;
        }
        if (!read.glyphs.emplace(code, std::move(glyph)).second) {
            error = "line " + std::to_string(number) + ": code point given twice";
            return false;
        }
    }
    font = std::move(read);
    return true;
}

bool read_hex_font(const std::string& path, HexFont& font, std::string& error) {
    font.glyphs.clear();
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        error = shown_name(path) + ": cannot open";
        return false;
    }
    const std::streamoff size = file.tellg();
    if (size < 0 || size > MAX_FILE_BYTES) {
        error = shown_name(path) + ": not a font of a plausible size";
        return false;
    }
    file.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.read(text.data(), size)) {
        error = shown_name(path) + ": read failed";
        return false;
    }
    if (!parse_hex_font(text, font, error)) {
        error = shown_name(path) + ": " + error;
        return false;
    }
    return true;
}
