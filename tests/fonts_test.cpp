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

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        hangul_ = slurp(std::string(INK_DATA_DIR) + "/hangul.fnt");
        latin_ = slurp(std::string(INK_DATA_DIR) + "/english.fnt");
    }
    std::string hangul_, latin_;
};

TEST_F(FontFiles, HaveTheirSizes) {
    EXPECT_EQ(hangul_.size(), 11520u);
    EXPECT_EQ(latin_.size(), 2048u);
}

TEST_F(FontFiles, LatinIsUnifontsPrintableAscii) {
    ASSERT_EQ(latin_.size(), 2048u);
    const auto unifont = unifont_glyphs(0, 127);
    for (int c = 0; c < 128; ++c) {
        const std::string glyph = latin_.substr(16 * c, 16);
        if (c < 32 || c == 127) {
            EXPECT_EQ(glyph, std::string(16, '\0')) << "code " << c << " is blank";
        } else {
            EXPECT_EQ(glyph, unifont.at(c)) << "code " << c;
        }
    }
}

TEST_F(FontFiles, IndexZeroOfEverySetIsBlank) {
    ASSERT_EQ(hangul_.size(), 11520u);
    const std::string blank(HANGUL_GLYPH_BYTES, '\0');
    for (int s = 0; s < HANGUL_INITIAL_SETS; ++s)
        EXPECT_EQ(hangul_.substr(initial_glyph_offset(s, 0), 32), blank) << "initial set " << s;
    for (int s = 0; s < HANGUL_MEDIAL_SETS; ++s)
        EXPECT_EQ(hangul_.substr(5120 + medial_glyph_offset(s, 0), 32), blank)
            << "medial set " << s;
    for (int s = 0; s < HANGUL_FINAL_SETS; ++s)
        EXPECT_EQ(hangul_.substr(7936 + final_glyph_offset(s, 0), 32), blank) << "final set " << s;
}

// Composed from the generated sets, every syllable without a final is Unifont's own picture.
TEST_F(FontFiles, SyllablesWithoutFinalComposeToUnifonts) {
    ASSERT_EQ(hangul_.size(), 11520u);
    uint8_t saved[11520];
    std::memcpy(saved, hangul_initials, 5120);
    std::memcpy(saved + 5120, hangul_medials, 2816);
    std::memcpy(saved + 7936, hangul_finals, 3584);
    std::memcpy(hangul_initials, hangul_.data(), 5120);
    std::memcpy(hangul_medials, hangul_.data() + 5120, 2816);
    std::memcpy(hangul_finals, hangul_.data() + 7936, 3584);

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

    std::memcpy(hangul_initials, saved, 5120);
    std::memcpy(hangul_medials, saved + 5120, 2816);
    std::memcpy(hangul_finals, saved + 7936, 3584);
}

}  // namespace
