#include "gfx/text/hangul.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/display/screen.h"
#include "gfx/text/fonts.h"
#include "gfx/text/johab.h"

namespace {

// Glyph pictures for which component they are: each kind inks its own rows, so an OR of an
// initial, a medial and a final keeps all three readable, and each holds its set and index.
constexpr int INITIAL_ROW_BYTE = 0, MEDIAL_ROW_BYTE = 8, FINAL_ROW_BYTE = 16;
constexpr uint8_t INITIAL_TAG = 0xA1, MEDIAL_TAG = 0xB2, FINAL_TAG = 0xC3;

struct Chosen {
    int index = 0, set = 0;  // index 0: no glyph of this kind
    bool operator==(const Chosen&) const = default;
};

void mark(uint8_t* glyph, int at, uint8_t tag, int set, int index) {
    glyph[at] = tag;
    glyph[at + 1] = static_cast<uint8_t>(set);
    glyph[at + 2] = static_cast<uint8_t>(index);
}

Chosen read_mark(int at, uint8_t tag) {
    if (glyph_buffer[at] != tag) return {};
    return {glyph_buffer[at + 2], glyph_buffer[at + 1]};
}

class HangulTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_initials_, hangul_initials, sizeof saved_initials_);
        std::memcpy(saved_medials_, hangul_medials, sizeof saved_medials_);
        std::memcpy(saved_finals_, hangul_finals, sizeof saved_finals_);
        std::memcpy(saved_latin_, latin_font, sizeof saved_latin_);
        std::memset(hangul_initials, 0, sizeof hangul_initials);
        std::memset(hangul_medials, 0, sizeof hangul_medials);
        std::memset(hangul_finals, 0, sizeof hangul_finals);
        // Index 0 of every set is left blank, as in a real font: it must never be read.
        for (int s = 0; s < HANGUL_INITIAL_SETS; ++s)
            for (int i = 1; i < HANGUL_INITIALS_PER_SET; ++i)
                mark(hangul_initials + initial_glyph_offset(s, i), INITIAL_ROW_BYTE, INITIAL_TAG, s,
                     i);
        for (int s = 0; s < HANGUL_MEDIAL_SETS; ++s)
            for (int i = 1; i < HANGUL_MEDIALS_PER_SET; ++i)
                mark(hangul_medials + medial_glyph_offset(s, i), MEDIAL_ROW_BYTE, MEDIAL_TAG, s, i);
        for (int s = 0; s < HANGUL_FINAL_SETS; ++s)
            for (int i = 1; i < HANGUL_FINALS_PER_SET; ++i)
                mark(hangul_finals + final_glyph_offset(s, i), FINAL_ROW_BYTE, FINAL_TAG, s, i);
        for (int c = 0; c < 128; ++c)
            for (int r = 0; r < LATIN_GLYPH_BYTES; ++r)
                latin_font[16 * c + r] = static_cast<uint8_t>(c + r);
    }
    void TearDown() override {
        std::memcpy(hangul_initials, saved_initials_, sizeof saved_initials_);
        std::memcpy(hangul_medials, saved_medials_, sizeof saved_medials_);
        std::memcpy(hangul_finals, saved_finals_, sizeof saved_finals_);
        std::memcpy(latin_font, saved_latin_, sizeof saved_latin_);
    }

private:
    uint8_t saved_initials_[sizeof hangul_initials];
    uint8_t saved_medials_[sizeof hangul_medials];
    uint8_t saved_finals_[sizeof hangul_finals];
    uint8_t saved_latin_[sizeof latin_font];
};

TEST_F(HangulTest, ComposesTheGlyphsOfTheirSets) {
    struct Case {
        const char* name;
        uint8_t bytes[2];
        Chosen initial, medial, final;
    };
    const Case cases[] = {
        {"han (closed: initial set 5, medial 3, final 0)", {0xD0, 0x65}, {19, 5}, {1, 3}, {4, 0}},
        {"ga (after giyeok, open: medial set 0)", {0x88, 0x61}, {1, 0}, {1, 0}, {}},
        {"lone consonant giyeok", {0x88, 0x41}, {1, 0}, {}, {}},
        {"lone vowel a", {0x84, 0x61}, {}, {1, 0}, {}},
        {"lead byte before the terminating zero", {0xD0, 0x00}, {19, 0}, {}, {}},
        {"kwa (initial set 3, medial set 0)", {0xC5, 0xC1}, {16, 3}, {10, 0}, {}},
        {"gwol (initial set 7, medial set 2, final set 1)", {0x8A, 0xA9}, {1, 7}, {15, 2}, {8, 1}},
    };
    for (const Case& c : cases) {
        std::memset(glyph_buffer, 0x5A, sizeof glyph_buffer);  // stale contents of a glyph before
        compose_hangul(c.bytes);
        EXPECT_EQ(read_mark(INITIAL_ROW_BYTE, INITIAL_TAG), c.initial) << c.name;
        EXPECT_EQ(read_mark(MEDIAL_ROW_BYTE, MEDIAL_TAG), c.medial) << c.name;
        EXPECT_EQ(read_mark(FINAL_ROW_BYTE, FINAL_TAG), c.final) << c.name;
        // Whatever is not one of the glyphs is clear: the buffer was overwritten, not OR-ed into.
        for (int b = 0; b < HANGUL_GLYPH_BYTES; ++b) {
            const bool in_mark = (b % 8) < 3 && b < 24;
            if (!in_mark) {
                EXPECT_EQ(glyph_buffer[b], 0) << c.name << " byte " << b;
            }
        }
    }
}

TEST(HangulLayout, GlyphOffsetsInTheFontFile) {
    // 한: initial ㅎ set 5, medial ㅏ set 3, final ㄴ set 0; 가: ㄱ set 0, ㅏ set 0.
    EXPECT_EQ(initial_glyph_offset(5, 19), 3808);
    EXPECT_EQ(sizeof hangul_initials + medial_glyph_offset(3, 1), 7264u);
    EXPECT_EQ(sizeof hangul_initials + sizeof hangul_medials + final_glyph_offset(0, 4), 8064u);
    EXPECT_EQ(initial_glyph_offset(0, 1), 32);
    EXPECT_EQ(sizeof hangul_initials + medial_glyph_offset(0, 1), 5152u);
    EXPECT_EQ(initial_glyph_offset(7, 19) + HANGUL_GLYPH_BYTES, int{sizeof hangul_initials});
    EXPECT_EQ(medial_glyph_offset(3, 21) + HANGUL_GLYPH_BYTES, int{sizeof hangul_medials});
    EXPECT_EQ(final_glyph_offset(3, 27) + HANGUL_GLYPH_BYTES, int{sizeof hangul_finals});
}

// Vowel groups in Unicode vowel order (ㅏ ㅐ ㅑ ㅒ ㅓ ㅔ ㅕ ㅖ ㅗ ㅘ ㅙ ㅚ ㅛ ㅜ ㅝ ㅞ ㅟ ㅠ ㅡ ㅢ
// ㅣ). Initial shape without a final: 0 vertical vowels, 1 ㅗ ㅛ ㅡ, 2 ㅜ ㅠ, 3 ㅘ ㅙ ㅚ ㅢ, 4 ㅝ
// ㅞ ㅟ.
constexpr char OPEN_GROUP[] = "000000001333124442130";
// Final shape: 0 ㅏ ㅑ ㅘ, 1 ㅓ ㅕ ㅚ ㅝ ㅟ ㅢ ㅣ, 2 ㅐ ㅒ ㅔ ㅖ ㅙ ㅞ, 3 ㅗ ㅛ ㅜ ㅠ ㅡ.
constexpr char FINAL_GROUP[] = "020212123021331213311";

TEST(HangulLayout, EveryModernSyllableDecomposesAsUnicodeDoes) {
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
        const int n = static_cast<int>(c - 0xAC00);
        const int lead = n / (21 * 28), vowel = n / 28 % 21, tail = n % 28;
        const HangulParts p = johab_parts(johab_syllable(c));
        ASSERT_EQ(p.initial - 1, lead) << std::hex << uint32_t{c};
        ASSERT_EQ(p.medial - 1, vowel) << std::hex << uint32_t{c};
        ASSERT_EQ(p.final, tail) << std::hex << uint32_t{c};
        // The sets, as the shapes are grouped.
        const int open_group = OPEN_GROUP[vowel] - '0';
        const int closed_group = open_group == 0 ? 5 : open_group <= 2 ? 6 : 7;
        ASSERT_EQ(p.initial_set, tail == 0 ? open_group : closed_group) << std::hex << uint32_t{c};
        const bool g_or_k = lead == 0 || lead == 15;
        ASSERT_EQ(p.medial_set, (g_or_k ? 0 : 1) + (tail == 0 ? 0 : 2)) << std::hex << uint32_t{c};
        ASSERT_EQ(p.final_set, FINAL_GROUP[vowel] - '0') << std::hex << uint32_t{c};
    }
}

TEST_F(HangulTest, LatinGlyphCopiesSixteenBytes) {
    std::memset(glyph_buffer, 0x77, sizeof glyph_buffer);
    const uint8_t a = 'A';
    latin_glyph(&a);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(glyph_buffer[r], latin_font[1040 + r]) << r;
    for (int r = 16; r < 32; ++r) EXPECT_EQ(glyph_buffer[r], 0x77) << "byte " << r << " kept";
}

TEST_F(HangulTest, LatinGlyphBeyondTheFontIsBlank) {
    for (int c : {128, 200, 255}) {
        std::memset(glyph_buffer, 0x77, sizeof glyph_buffer);
        const uint8_t byte = static_cast<uint8_t>(c);
        latin_glyph(&byte);
        for (int r = 0; r < 16; ++r) EXPECT_EQ(glyph_buffer[r], 0) << c;
        for (int r = 16; r < 32; ++r) EXPECT_EQ(glyph_buffer[r], 0x77) << c;
    }
}

TEST(OrBytes, OrsExactlyCountBytes) {
    uint8_t dst[6] = {0x01, 0x10, 0xF0, 0x00, 0x00, 0x42};
    const uint8_t src[6] = {0x02, 0x01, 0x0F, 0x80, 0xFF, 0xFF};
    or_bytes(dst, src, 1);
    EXPECT_EQ(dst[0], 0x03);
    EXPECT_EQ(dst[1], 0x10);
    or_bytes(dst + 1, src + 1, 4);
    const uint8_t expected[6] = {0x03, 0x11, 0xFF, 0x80, 0xFF, 0x42};
    EXPECT_EQ(0, std::memcmp(dst, expected, sizeof dst));
}

}  // namespace
