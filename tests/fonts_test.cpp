// The font files made at build time from GNU Unifont, read back and composed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "gfx/display/screen.h"
#include "gfx/text/fonts.h"
#include "gfx/text/hangul.h"
#include "gfx/text/johab.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Unifont's glyph bytes for a few code points, straight from its .hex lines.
std::map<uint32_t, std::string> unifont_glyphs(uint32_t first, uint32_t last) {
    std::map<uint32_t, std::string> out;
    std::ifstream f("/usr/share/unifont/unifont.hex");
    std::string line;
    while (std::getline(f, line)) {
        const uint32_t code = std::stoul(line.substr(0, line.find(':')), nullptr, 16);
        if (code < first || code > last) continue;
        std::string bytes;
        for (size_t i = line.find(':') + 1; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        out[code] = bytes;
    }
    return out;
}

// The Hangul arrays of the font store to and from the bytes of a hangul.fnt.
void put_font_store(uint8_t* file) {
    std::memcpy(file, hangul_initials, HANGUL_INITIALS_BYTES);
    std::memcpy(file + HANGUL_MEDIALS_AT, hangul_medials, HANGUL_MEDIALS_BYTES);
    std::memcpy(file + HANGUL_FINALS_AT, hangul_finals, HANGUL_FINALS_BYTES);
}
void take_font_store(const uint8_t* file) {
    std::memcpy(hangul_initials, file, HANGUL_INITIALS_BYTES);
    std::memcpy(hangul_medials, file + HANGUL_MEDIALS_AT, HANGUL_MEDIALS_BYTES);
    std::memcpy(hangul_finals, file + HANGUL_FINALS_AT, HANGUL_FINALS_BYTES);
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        hangul_ = slurp(std::string(INK_DATA_DIR) + "/hangul.fnt");
        latin_ = slurp(std::string(INK_DATA_DIR) + "/english.fnt");
    }
    std::string hangul_, latin_;
};

TEST_F(FontFiles, HaveTheirSizes) {
    // What the glyph sets add up to is what the files have always held.
    static_assert(HANGUL_FONT_BYTES == 11520 && LATIN_FONT_BYTES == 2048);
    EXPECT_EQ(hangul_.size(), size_t{HANGUL_FONT_BYTES});
    EXPECT_EQ(latin_.size(), size_t{LATIN_FONT_BYTES});
}

TEST_F(FontFiles, LatinIsUnifontsPrintableAscii) {
    ASSERT_EQ(latin_.size(), size_t{LATIN_FONT_BYTES});
    const auto unifont = unifont_glyphs(0, 127);
    for (int c = 0; c < LATIN_GLYPHS; ++c) {
        const std::string glyph = latin_.substr(LATIN_GLYPH_BYTES * c, LATIN_GLYPH_BYTES);
        if (c < 32 || c == 127) {
            EXPECT_EQ(glyph, std::string(LATIN_GLYPH_BYTES, '\0')) << "code " << c << " is blank";
        } else {
            EXPECT_EQ(glyph, unifont.at(c)) << "code " << c;
        }
    }
}

TEST_F(FontFiles, IndexZeroOfEverySetIsBlank) {
    ASSERT_EQ(hangul_.size(), size_t{HANGUL_FONT_BYTES});
    const std::string blank(HANGUL_GLYPH_BYTES, '\0');
    for (int s = 0; s < HANGUL_INITIAL_SETS; ++s)
        EXPECT_EQ(hangul_.substr(initial_glyph_offset(s, 0), HANGUL_GLYPH_BYTES), blank)
            << "initial set " << s;
    for (int s = 0; s < HANGUL_MEDIAL_SETS; ++s)
        EXPECT_EQ(hangul_.substr(HANGUL_MEDIALS_AT + medial_glyph_offset(s, 0), HANGUL_GLYPH_BYTES),
                  blank)
            << "medial set " << s;
    for (int s = 0; s < HANGUL_FINAL_SETS; ++s)
        EXPECT_EQ(hangul_.substr(HANGUL_FINALS_AT + final_glyph_offset(s, 0), HANGUL_GLYPH_BYTES),
                  blank)
            << "final set " << s;
}

// Composed from the generated sets, every syllable without a final is Unifont's own picture.
TEST_F(FontFiles, SyllablesWithoutFinalComposeToUnifonts) {
    ASSERT_EQ(hangul_.size(), size_t{HANGUL_FONT_BYTES});
    uint8_t saved[HANGUL_FONT_BYTES];
    put_font_store(saved);
    take_font_store(reinterpret_cast<const uint8_t*>(hangul_.data()));

    const auto unifont = unifont_glyphs(0xAC00, 0xD7A3);
    int compared = 0;
    for (char32_t c = 0xAC00; c <= 0xD7A3; c += 28) {
        const uint16_t code = johab_syllable(c);
        const uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
        compose_hangul(bytes);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(glyph_buffer), 32), unifont.at(c))
            << "U+" << std::hex << uint32_t{c};
        ++compared;
    }
    EXPECT_EQ(compared, 399);

    take_font_store(saved);
}

}  // namespace
