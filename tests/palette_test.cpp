// The default palette, palette files, 8-bit palettes and the darken table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

namespace {

class PaletteTest : public DisplayTest {};

// Both fields are palette indexes: `darker` is the table's answer for `colour`.
struct DarkenCase {
    int colour;
    int darker;
};

TEST_F(PaletteTest, DarkenTableRows) {
    const DarkenCase cases[] = {{0, 0},    {7, 8},  {15, 23}, {50, 223}, {63, 63}, {200, 78},
                                {255, 24}, {31, 0}, {227, 0}, {237, 0},  {240, 0}, {241, 0}};
    for (const DarkenCase& c : cases) EXPECT_EQ(darken_table[c.colour], c.darker) << c.colour;
}

// The entries where the carried best candidate decides: the lowest index among the nearest
// colours would give another answer.
TEST_F(PaletteTest, EightEntriesCarryThePreviousChoice) {
    std::vector<int> carried;
    for (int i = 0; i < 256; ++i) {
        int nearest = 0;
        for (int j = 1; j < 256; ++j) {
            // The strict comparison keeps the lowest index when several colours are equally near.
            // The table may settle such a tie differently, and those entries are collected in
            // `carried`.
            if (colour_distance(j, i, default_palette) <
                colour_distance(nearest, i, default_palette)) {
                nearest = j;
            }
        }
        if (nearest != darken_table[i]) carried.push_back(i);
        // Whatever was chosen is one of the nearest colours.
        EXPECT_EQ(colour_distance(darken_table[i], i, default_palette),
                  colour_distance(nearest, i, default_palette));
    }
    EXPECT_EQ(carried, (std::vector<int>{50, 63, 67, 84, 189, 199, 203, 250}));
}

TEST_F(PaletteTest, ColourDistanceDoublesTheFirstColour) {
    // 7 is 2A 2A 2A, 8 is 15 15 15: 8 is exactly half of 7.
    EXPECT_EQ(colour_distance(8, 7, default_palette), 0);
    // Each channel counts twice the first colour less the second, so swapping the arguments
    // changes the result: 2 * 42 - 21 = 63 a channel, 189 in all.
    EXPECT_EQ(colour_distance(7, 8, default_palette), 3 * (2 * 0x2A - 0x15));
    EXPECT_EQ(colour_distance(15, 15, default_palette), 3 * 63);
}

TEST_F(PaletteTest, UploadWritesEveryIndexThenItsThreeValues) {
    // The counters are running totals, so only the difference belongs to this upload. The index is
    // written for each of the 256 entries, not once for the whole palette.
    int index = pc::counters().dac_index_writes, data = pc::counters().dac_data_writes;
    upload_default_palette();
    EXPECT_EQ(pc::counters().dac_index_writes - index, 256);
    EXPECT_EQ(pc::counters().dac_data_writes - data, 768);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, default_palette, 768), 0);
}

TEST_F(PaletteTest, EightBitPaletteIsShiftedInPlace) {
    uint8_t p[768];
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i);
    // These three show the shift by two: FFh becomes 3Fh, 80h becomes 20h, and 03h loses both its
    // bits. Further on, byte 700 holds 188 and becomes 47.
    p[0] = 0xFF;
    p[1] = 0x80;
    p[2] = 0x03;
    set_palette_8bit(p);
    EXPECT_EQ(p[0], 0x3F);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_EQ(p[2], 0x00);
    EXPECT_EQ(p[700], (700 & 0xFF) >> 2);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, p, 768), 0);
    EXPECT_EQ(std::memcmp(current_palette, default_palette, 768), 0);  // not the current one
}

TEST_F(PaletteTest, PaletteFile) {
    ScratchDir dir;
    std::string full(768, '\0');
    // Levels below 64 pass through the DAC unchanged, so the file's bytes can be compared
    // directly.
    for (int i = 0; i < 768; ++i) full[size_t(i)] = char((i * 5) % 64);
    ASSERT_TRUE(write_file("good.pal", full));
    ASSERT_TRUE(write_file("short.pal", full.substr(0, 767)));

    // The refused files come first, while the default palette is still in place. One missing byte
    // out of 768 is enough to refuse the file whole.
    load_palette_file("missing.pal");
    load_palette_file("short.pal");
    EXPECT_EQ(std::memcmp(current_palette, default_palette, 768), 0);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, default_palette, 768), 0);

    load_palette_file("good.pal");
    EXPECT_EQ(std::memcmp(current_palette, full.data(), 768), 0);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, full.data(), 768), 0);
}

TEST_F(PaletteTest, DarkenTableIgnoresTheCurrentPalette) {
    // If the table were built from the current palette, making every entry white would change it.
    // The rebuild must give the same 256 bytes.
    std::memset(current_palette, 0x3F, 768);
    uint8_t before[256];
    std::memcpy(before, darken_table, 256);
    build_darken_table();
    EXPECT_EQ(std::memcmp(before, darken_table, 256), 0);
}

// Three colours and white everywhere else, worked out by hand: |2R(j) - R(i)| + ... smallest.
TEST_F(PaletteTest, DarkenTableForThePaletteNowSet) {
    uint8_t p[768];
    std::memset(p, 0x3F, sizeof p);
    const uint8_t colours[9] = {0, 0, 0, 40, 20, 10, 20, 10, 5};
    std::memcpy(p, colours, sizeof colours);
    set_palette(p);
    build_darken_table_current();
    EXPECT_EQ(darken_table[0], 0);
    EXPECT_EQ(darken_table[1], 2);  // (20, 10, 5) is exactly half of (40, 20, 10)
    // Black and colour 2 both lie 35 from half of colour 2; colour 1's choice is kept.
    EXPECT_EQ(darken_table[2], 2);
    // For white (63, 63, 63): colour 1 at 17 + 23 + 43 = 83, colour 2 at 119, black at 189.
    EXPECT_EQ(darken_table[3], 1);
    EXPECT_EQ(darken_table[255], 1);
    // The default table is as before, and the current one over the default palette equals it.
    build_darken_table();
    uint8_t standard[256];
    std::memcpy(standard, darken_table, 256);
    EXPECT_EQ(standard[1], 0);
    upload_default_palette();
    std::memset(darken_table, 0, 256);
    build_darken_table_current();
    EXPECT_EQ(std::memcmp(standard, darken_table, 256), 0);
}

}  // namespace
