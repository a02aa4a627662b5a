// Text drawing and glyph effects.
#include "gfx/text/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/display/back_buffer.h"
#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/text/fonts.h"
#include "gfx/text/hangul.h"
#include "gfx/text/johab.h"
#include "support/back_buffer.h"
#include "support/display_fixture.h"
#include "support/text_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The ink of glyph_buffer as (column, row) pairs, `per_row` bytes a row.
Pixels glyph_pixels(int per_row) {
    // Bit 7 of a byte is its leftmost column, and a row's bytes lie side by side. With two bytes a
    // row, bit 40h of byte 11 is row 5, second half, bit column 1, so it becomes {9, 5}.
    Pixels p;
    for (int r = 0; r < 16; ++r)
        for (int half = 0; half < per_row; ++half)
            for (int c = 0; c < 8; ++c)
                if (glyph_buffer[r * per_row + half] & (0x80 >> c)) p.insert({8 * half + c, r});
    return p;
}

// The inverse of glyph_pixels. The whole buffer is cleared first because the effects work in place
// and their last result would otherwise stay in it. x must be below 8 * per_row and y below 16.
// {12, 1} at two bytes a row sets 08h in byte 3.
void set_glyph_pixels(const Pixels& pixels, int per_row) {
    std::memset(glyph_buffer, 0, sizeof glyph_buffer);
    for (auto [x, y] : pixels) glyph_buffer[y * per_row + x / 8] |= 0x80 >> (x % 8);
}

// Every back-buffer pixel of colour c.
Pixels screen_pixels(int c) {
    Pixels p;
    for (int32_t y = 0; y < screen.height; ++y)
        for (int32_t x = 0; x < screen.width; ++x)
            if (at(screen.back, x, y) == c) p.insert({x, y});
    return p;
}

class TextTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Must follow the base SetUp: opening the display loads the real fonts, which would
        // replace the blank glyphs. From here on a test sees ink just from the glyphs it sets
        // itself.
        clear_fonts();
        clear_back(0);
    }
};

TEST(GlyphEffects, OnePixel) {
    struct Case {
        const char* name;
        int per_row;
        Pixels in;
        void (*effect)();
        Pixels out;
    };
    // Outline replaces the ink with its four direct neighbours, shadow replaces it with the pixels
    // to the right and below, and bold keeps it and adds the pixel to the left. Neighbours outside
    // the glyph are dropped: {0, 15} has no left or lower one, so two remain.
    const Case cases[] = {
        {"Latin outline", 1, {{3, 5}}, glyph_outline8, {{2, 5}, {4, 5}, {3, 4}, {3, 6}}},
        {"Latin shadow", 1, {{3, 5}}, glyph_shadow8, {{4, 5}, {3, 6}}},
        {"Latin bold", 1, {{3, 5}}, glyph_bold8, {{2, 5}, {3, 5}}},
        {"Latin outline from row 1 inks row 0",
         1,
         {{6, 1}},
         glyph_outline8,
         {{5, 1}, {7, 1}, {6, 0}, {6, 2}}},
        {"Latin outline at the bottom row", 1, {{0, 15}}, glyph_outline8, {{1, 15}, {0, 14}}},
        {"Hangul outline from row 1 inks row 0",
         2,
         {{12, 1}},
         glyph_outline16,
         {{11, 1}, {13, 1}, {12, 0}, {12, 2}}},
        // Bits never cross between the two bytes of a row.
        {"Hangul outline at column 8", 2, {{8, 5}}, glyph_outline16, {{9, 5}, {8, 4}, {8, 6}}},
        {"Hangul outline at column 7", 2, {{7, 5}}, glyph_outline16, {{6, 5}, {7, 4}, {7, 6}}},
        {"Hangul shadow at column 7", 2, {{7, 5}}, glyph_shadow16, {{7, 6}}},
        {"Hangul shadow at column 3", 2, {{3, 9}}, glyph_shadow16, {{4, 9}, {3, 10}}},
        {"Hangul bold at column 8", 2, {{8, 2}}, glyph_bold16, {{8, 2}}},
        {"Hangul bold at column 9", 2, {{9, 2}}, glyph_bold16, {{8, 2}, {9, 2}}},
        {"Hangul bold at column 0", 2, {{0, 2}}, glyph_bold16, {{0, 2}}},
        // A pixel already ink is not part of the ring.
        {"Latin outline of two pixels",
         1,
         {{3, 5}, {4, 5}},
         glyph_outline8,
         {{2, 5}, {5, 5}, {3, 4}, {4, 4}, {3, 6}, {4, 6}}},
    };
    for (const Case& c : cases) {
        set_glyph_pixels(c.in, c.per_row);
        // Has to come after set_glyph_pixels, which zeroes all 32 bytes. A Latin glyph fills the
        // first 16, so the AAh bytes show whether an 8-column effect wrote past its glyph.
        if (c.per_row == 1) std::memset(glyph_buffer + 16, 0xAA, 16);  // not a Latin glyph's
        c.effect();
        EXPECT_EQ(glyph_pixels(c.per_row), c.out) << c.name;
        if (c.per_row == 1) {
            for (int k = 16; k < 32; ++k) EXPECT_EQ(glyph_buffer[k], 0xAA) << c.name;
        }
    }
}

TEST_F(TextTest, EmptyTextDrawsNothing) {
    set_latin_rows('A', 0xFF);
    // A patterned background makes a change visible wherever it falls, and the solid A would show
    // if a character were drawn for the empty text.
    fill_pattern(screen.back, 0);
    const auto before = back_copy();
    for (int flags : {0x00, 0x01, 0x02, 0x1F, TEXT_DARKEN}) {
        draw_text(10, 10, flags, 5, "%s", "");
        draw_text_n(10, 10, flags, 5, 10, "%s", "");
    }
    EXPECT_EQ(back_copy(), before);
}

TEST_F(TextTest, MixedTextPositions) {
    set_latin_rows('A', 0x80);  // leftmost column only
    set_latin_rows('B', 0x01);  // rightmost column only
    // Every initial set gets the same bytes, so the result doesn't depend on which set the vowel
    // and final of a syllable choose. The medials and finals stay blank.
    set_all_initials(0x80, 0x01);
    const auto text = johab("AB한");
    draw_text(10, 20, 0, 7, "%s", text.data());
    Pixels expected;
    for (int r = 0; r < 16; ++r)
        for (int x : {10, 25, 26, 41}) expected.insert({x, 20 + r});
    EXPECT_EQ(screen_pixels(7), expected);
}

TEST_F(TextTest, GradientWraps) {
    set_latin_rows('A', 0x80);
    draw_text(5, 30, TEXT_GRADIENT, 250, "A");
    // The colour goes up by one a row in eight bits: row 5 is 255, row 6 is 0 and row 15 is 9.
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(at(screen.back, 5, 30 + r), (250 + r) % 256) << "row " << r;
}

TEST_F(TextTest, UnderlineRowsForHangulAndLatin) {
    // Blank glyphs: only the underline shows. 가 then a, with the gradient.
    const auto text = johab("가a");
    // The gradient gives each glyph row its own colour, so the colour tells which row the
    // underline took: 20 + 14 at y 114 for Hangul, 20 + 15 at y 115 for Latin.
    draw_text(0, 100, TEXT_UNDERLINE | TEXT_GRADIENT, 20, "%s", text.data());
    Pixels hangul_row, latin_row;
    for (int x = 0; x < 16; ++x) hangul_row.insert({x, 114});
    for (int x = 16; x < 24; ++x) latin_row.insert({x, 115});
    EXPECT_EQ(screen_pixels(20 + 14), hangul_row);
    EXPECT_EQ(screen_pixels(20 + 15), latin_row);
    EXPECT_EQ(box_of(0), (Box{0, 0, 639, 479})) << "nothing else drawn";
    // The two underlines take 16 + 8 = 24 pixels; every other pixel must still be the background's
    // 0.
    EXPECT_EQ(screen_pixels(0).size(), size_t(640 * 480 - 24));
}

TEST_F(TextTest, EffectsComeInTheirOrder) {
    latin_font[16 * 'A' + 5] = 0x10;  // one pixel at column 3, row 5
    // Outline, then underline over it: the ring and a solid row 15.
    draw_text(0, 0, TEXT_OUTLINE | TEXT_UNDERLINE, 9, "A");
    // Had the underline come first, the outline would have treated it as ink and turned row 15
    // into a ring on row 14.
    Pixels expected = {{2, 5}, {4, 5}, {3, 4}, {3, 6}};
    for (int x = 0; x < 8; ++x) expected.insert({x, 15});
    EXPECT_EQ(screen_pixels(9), expected);
    // Outline, then bold: the ring itself is thickened to the left.
    clear_back(0);
    draw_text(0, 0, TEXT_OUTLINE | TEXT_BOLD, 9, "A");
    // Each ring pixel gains its left neighbour, so {4, 5} adds {3, 5}. Bold before outline would
    // leave {2, 5} and {3, 5} empty, since they would be the ink inside the ring.
    EXPECT_EQ(screen_pixels(9),
              (Pixels{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {2, 4}, {3, 4}, {2, 6}, {3, 6}}));
    // Shadow alone.
    clear_back(0);
    draw_text(0, 0, TEXT_SHADOW, 9, "A");
    EXPECT_EQ(screen_pixels(9), (Pixels{{4, 5}, {3, 6}}));
}

TEST_F(TextTest, DarkenModeDarkensUnderTheInkFromRowOne) {
    set_latin_rows('A', 0xFF);
    set_all_initials(0xFF, 0xFF);
    fill_pattern(screen.back, 0);
    const auto before = back_copy();
    const auto text = johab("A가");
    draw_text(100, 0, TEXT_DARKEN, 3, "%s", text.data());
    const auto after = back_copy();
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 95; x < 130; ++x) {
            const size_t i = screen.rows[y] + x;
            const bool ink = x >= 100 && x < 124 && y < 16;
            // Darkening maps the pixel already there through darken_table, so the colour argument
            // 3 plays no part in the result. The ink is 8 + 16 columns wide, from 100 to 123.
            const uint8_t expected = ink && y > 0 ? darken_table[before[i]] : before[i];
            ASSERT_EQ(after[i], expected) << "(" << x << ", " << y << ")";
        }
    }
    // The ring around the glyphs is in the checked area too: 11h is darken mode, never outline.
}

TEST_F(TextTest, DarkenModeStaysInsideTheBackBuffer) {
    set_latin_rows('A', 0xFF);
    set_all_initials(0xFF, 0xFF);
    fill_pattern(screen.back, 0);
    const auto before = back_copy();
    const auto text = johab("A가A");
    // Off the left, right and bottom edges and above the top: only what is on the screen,
    // below row 0, is darkened, and nothing wraps into the neighbouring row.
    draw_text(-10, -5, TEXT_DARKEN, 0, "%s", text.data());
    draw_text(630, 100, TEXT_DARKEN, 0, "%s", text.data());
    draw_text(300, 470, TEXT_DARKEN, 0, "%s", text.data());
    const auto after = back_copy();
    for (int32_t y = 0; y < screen.height; ++y) {
        for (int32_t x = 0; x < screen.width; ++x) {
            // The text is 32 pixels wide: from -10 it reaches x 21, and from y -5 it reaches y 10.
            // The row left out is the screen's row 0, not the glyph's first row, as the text at y
            // 100 is darkened from its first row on. The three areas don't overlap, so no pixel is
            // darkened twice.
            const bool ink = (x < 22 && y >= 1 && y < 11) || (x >= 630 && y >= 100 && y < 116) ||
                             (x >= 300 && x < 332 && y >= 470);
            const size_t i = screen.rows[y] + x;
            ASSERT_EQ(after[i], ink ? darken_table[before[i]] : before[i])
                << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(TextTest, DrawTextClipsAtEveryEdge) {
    set_latin_rows('A', 0xFF);
    // Of the 8 x 16 block, 4 columns and 2 rows fit in the lower right corner. The second draw
    // leaves the same amount in the upper left one.
    draw_text(636, 478, 0, 4, "A");
    EXPECT_EQ(box_of(4), (Box{636, 478, 639, 479}));
    clear_back(0);
    draw_text(-4, -14, 0, 4, "A");
    EXPECT_EQ(box_of(4), (Box{0, 0, 3, 1}));
}

TEST_F(TextTest, DrawTextNStopsAfterLast) {
    set_latin_rows('A', 0x80);
    set_latin_rows('B', 0x80);
    set_all_initials(0x80, 0x80);
    struct Case {
        const char* name;
        // Owns a copy of the text, because the buffer returned by johab is gone once the table has
        // been built.
        std::string text;
        int last;
        std::vector<int> columns;  // where a character's first column is inked
    };
    // last is a byte index and is inclusive: a character is drawn if its first byte is at or
    // before it. Both halves of a Hangul glyph are inked at their first column, so one syllable
    // gives two entries. In the fourth case 8 and 16 are the syllable's halves; B, at byte 3,
    // would have shown at 24.
    const Case cases[] = {
        {"last 0 on AB", "AB", 0, {0}},
        {"last 1 on AB", "AB", 1, {0, 8}},
        {"Hangul starting at last is drawn whole", johab("한A").data(), 0, {0, 8}},
        {"Hangul starting at 1 with last 1", johab("A한B").data(), 1, {0, 8, 16}},
        {"last beyond the text", "AB", 50, {0, 8}},
        {"negative last", "AB", -1, {}},
    };
    for (const Case& c : cases) {
        clear_back(0);
        draw_text_n(200, 50, 0, 6, c.last, "%s", c.text.c_str());
        Pixels expected;
        for (int col : c.columns)
            for (int r = 0; r < 16; ++r) expected.insert({200 + col, 50 + r});
        EXPECT_EQ(screen_pixels(6), expected) << c.name;
    }
}

TEST_F(TextTest, DrawTextNTopEdge) {
    set_latin_rows('A', 0xFF);
    set_all_initials(0xFF, 0xFF);
    const auto text = johab("가A");
    draw_text_n(10, -3, 0, 6, 10, "%s", text.data());
    // Left half of the Hangul glyph from row 0, its right half and the Latin glyph from row 1.
    Pixels expected;
    // The glyphs span y -3 to 12. The left half of the syllable is x 10 to 17, its right half 18
    // to 25 and the Latin glyph 26 to 33.
    for (int y = 0; y <= 12; ++y)
        for (int x = 10; x < 18; ++x) expected.insert({x, y});
    for (int y = 1; y <= 12; ++y)
        for (int x = 18; x < 34; ++x) expected.insert({x, y});
    EXPECT_EQ(screen_pixels(6), expected);
}

TEST_F(TextTest, DrawTextNStaysInsideTheBackBuffer) {
    set_latin_rows('A', 0xFF);
    set_all_initials(0xFF, 0xFF);
    fill_pattern(screen.back, 0);
    const auto text = johab("A가A");
    // Drawn in colour 0, which the pattern doesn't contain, so screen_pixels(0) finds exactly the
    // pixels the text wrote. From x -20 the 32 columns end at x 11.
    draw_text_n(630, 470, 0, 0, 10, "%s", text.data());
    draw_text_n(-20, 200, 0, 0, 10, "%s", text.data());
    Pixels expected;
    for (int y = 470; y < 480; ++y)
        for (int x = 630; x < 640; ++x) expected.insert({x, y});
    for (int y = 200; y < 216; ++y)
        for (int x = 0; x < 12; ++x) expected.insert({x, y});
    EXPECT_EQ(screen_pixels(0), expected);
}

TEST_F(TextTest, LoneLeadByteDrawsWithTheTerminatingZero) {
    set_latin_rows('A', 0x80);
    // Only ㅎ's initial glyphs of set 0 are ink: a lead byte D0h followed by the zero.
    for (int r = 0; r < 16; ++r) {
        // The syllable's cell starts at x 8, after the A. 01h inks the last column of the left
        // byte, x 15, and 80h the first of the right byte, x 16. Other initials are blank, so a
        // different reading of the byte pair would draw nothing there.
        hangul_initials[initial_glyph_offset(0, 19) + 2 * r] = 0x01;
        hangul_initials[initial_glyph_offset(0, 19) + 2 * r + 1] = 0x80;
    }
    draw_text(0, 0, 0, 6, "A\xD0");
    Pixels expected;
    for (int r = 0; r < 16; ++r) {
        expected.insert({0, r});
        expected.insert({15, r});
        expected.insert({16, r});
    }
    EXPECT_EQ(screen_pixels(6), expected);
}

TEST_F(TextTest, FormattedTextIsCutAt99Bytes) {
    set_latin_rows('A', 0x80);
    // 150 characters from x = -480: character k lands on x = 8k - 480, so 60 to 98 show.
    draw_text(-480, 0, 0, 6, "%s", std::string(150, 'A').c_str());
    std::set<int> columns;
    for (auto [x, y] : screen_pixels(6)) columns.insert(x);
    std::set<int> expected;
    for (int k = 60; k < 99; ++k) expected.insert(8 * k - 480);
    EXPECT_EQ(columns, expected);
}

TEST_F(TextTest, FormatsItsArguments) {
    // The digits share one glyph, so the columns tell where digits stand. The blank x still takes
    // up its 8 pixels, which puts the 7 at 24.
    for (int c = '0'; c <= '9'; ++c) set_latin_rows(static_cast<uint8_t>(c), 0x80);
    draw_text(0, 0, 0, 6, "%d%c%s", 42, 'x', "7");
    std::set<int> columns;
    for (auto [x, y] : screen_pixels(6)) columns.insert(x);
    EXPECT_EQ(columns, (std::set<int>{0, 8, 24}));  // 4, 2, (x is blank), 7
}

TEST_F(TextTest, DrawChar) {
    set_latin_rows('Q', 0x81);
    draw_char(20, 40, 'Q' + 0x100, 11);  // only the low byte counts
    Pixels expected;
    for (int r = 0; r < 16; ++r) {
        expected.insert({20, 40 + r});
        expected.insert({27, 40 + r});
    }
    EXPECT_EQ(screen_pixels(11), expected);
    // 128 and above: no glyph in the font, nothing drawn.
    for (int c = 0; c < 128; ++c) set_latin_rows(static_cast<uint8_t>(c), 0xFF);
    clear_back(0);
    for (int c = 128; c < 256; ++c) draw_char(100, 100, c, 11);
    EXPECT_TRUE(screen_pixels(11).empty());
    draw_char(-4, 470, 'A', 11);
    // The block is cut on two sides: columns -4 to -1 are off the left edge and rows 480 to 485
    // below the bottom.
    EXPECT_EQ(box_of(11), (Box{0, 470, 3, 479}));
}

}  // namespace
