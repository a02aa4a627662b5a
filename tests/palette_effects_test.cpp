// Palette effects: grey, brightness and tints reach the DAC; the current palette stays.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/display/palette.h"
#include "gfx/display/palette_effects.h"
#include "gfx/display/screen.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

namespace {

using Rgb = std::array<int, 3>;

// Reads one entry as the display would show it, in the DAC's range of 0 to 63 for each of red,
// green and blue.
Rgb dac_entry(int i) {
    pc::Frame f = pc::scan_out();
    return {f.dac[3 * i], f.dac[3 * i + 1], f.dac[3 * i + 2]};
}

class PaletteEffectsTest : public DisplayTest {};

// One effect run on one palette entry. Only that entry is replaced by `before`; the others keep
// their default colours.
struct EntryCase {
    const char* effect;
    std::function<void()> run;
    int entry;
    Rgb before;  // the current palette's value, set up by the test
    Rgb after;   // what the DAC must hold
};

TEST_F(PaletteEffectsTest, EntriesReachTheDac) {
    // The figures show truncation and the cap. At brightness 200, 2Ah doubles to 54h and stops at
    // 3Fh, while 15h becomes 2Ah. At brightness 50, 3Fh gives 31 (1Fh). A tint keeps its own
    // channel and takes 2/3 of the others: 63 gives 42 (2Ah), 2 gives 1 and 1 gives 0. In the huge
    // case 63 * 2000000000 does not fit 32 bits, yet the level must still end at 3Fh and a zero
    // must stay zero.
    const EntryCase cases[] = {
        // Default entry 9: (30*21 + 59*21 + 11*63) / 100 = 25.
        {"grey", palette_grey, 9, {0x15, 0x15, 0x3F}, {0x19, 0x19, 0x19}},
        // Default entry 6: 2499 / 100 truncates to 24.
        {"grey", palette_grey, 6, {0x2A, 0x15, 0x00}, {0x18, 0x18, 0x18}},
        {"grey", palette_grey, 15, {0x3F, 0x3F, 0x3F}, {0x3F, 0x3F, 0x3F}},
        {"brightness 100", [] { palette_brightness(100); }, 6, {0x2A, 0x15, 0x00}, {0x2A, 0x15, 0}},
        {"brightness 0", [] { palette_brightness(0); }, 15, {0x3F, 0x3F, 0x3F}, {0, 0, 0}},
        {"brightness 200", [] { palette_brightness(200); }, 6, {0x2A, 0x15, 0x00}, {0x3F, 0x2A, 0}},
        {"brightness 50",
         [] { palette_brightness(50); },
         9,
         {0x15, 0x15, 0x3F},
         {0x0A, 0x0A, 0x1F}},
        {"brightness -40", [] { palette_brightness(-40); }, 15, {0x3F, 0x3F, 0x3F}, {0, 0, 0}},
        {"brightness huge",
         [] { palette_brightness(2000000000); },
         9,
         {1, 0, 0x3F},
         {0x3F, 0, 0x3F}},
        {"tint red", palette_tint_red, 15, {0x3F, 0x3F, 0x3F}, {0x3F, 0x2A, 0x2A}},
        {"tint green", palette_tint_green, 15, {0x3F, 0x3F, 0x3F}, {0x2A, 0x3F, 0x2A}},
        {"tint blue", palette_tint_blue, 15, {0x3F, 0x3F, 0x3F}, {0x2A, 0x2A, 0x3F}},
        {"tint blue of 1", palette_tint_blue, 200, {1, 1, 1}, {0, 0, 1}},
        {"tint red of 2", palette_tint_red, 200, {2, 3, 2}, {2, 2, 1}},
    };
    for (const EntryCase& c : cases) {
        // Starting again from the default palette removes the entry written by the case before.
        std::memcpy(current_palette, default_palette, sizeof current_palette);
        for (int k = 0; k < 3; ++k) current_palette[3 * c.entry + k] = uint8_t(c.before[k]);
        Palette kept;
        // The copy is taken after the entry is set, so the comparison below catches an effect that
        // writes to current_palette instead of to the DAC alone.
        std::memcpy(kept, current_palette, sizeof kept);
        c.run();
        EXPECT_EQ(dac_entry(c.entry), c.after) << c.effect << " entry " << c.entry;
        EXPECT_EQ(std::memcmp(current_palette, kept, sizeof kept), 0) << c.effect;
    }
}

// Every entry of the default palette against the formula, for each effect.
struct WholeCase {
    const char* effect;
    std::function<void()> run;
    // Takes the entry's colour in the current palette, in six-bit levels, and gives the colour the
    // DAC must hold.
    std::function<Rgb(Rgb)> expected;
};

int at_most_63(int v) {
    return v > 63 ? 63 : v;
}

// The table is shared by the test on the default palette and the one on a loaded file. It is
// static, so the returned reference stays valid.
const std::vector<WholeCase>& every_effect() {
    static const std::vector<WholeCase> cases = {
        {"grey", palette_grey,
         [](Rgb c) {
             // The weights add up to 100, so white keeps its level: 6300 / 100 = 63.
             int g = (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
             return Rgb{g, g, g};
         }},
        {"brightness 100", [] { palette_brightness(100); }, [](Rgb c) { return c; }},
        {"brightness 0", [] { palette_brightness(0); },
         [](Rgb) {
             return Rgb{0, 0, 0};
         }},
        {"brightness 200", [] { palette_brightness(200); },
         [](Rgb c) {
             return Rgb{at_most_63(2 * c[0]), at_most_63(2 * c[1]), at_most_63(2 * c[2])};
         }},
        {"tint red", palette_tint_red,
         [](Rgb c) {
             // Multiplying comes first because 2 / 3 on its own is 0 in integers; 63 * 2 / 3 is
             // 42.
             return Rgb{c[0], c[1] * 2 / 3, c[2] * 2 / 3};
         }},
        {"tint green", palette_tint_green,
         [](Rgb c) {
             return Rgb{c[0] * 2 / 3, c[1], c[2] * 2 / 3};
         }},
        {"tint blue", palette_tint_blue,
         [](Rgb c) {
             return Rgb{c[0] * 2 / 3, c[1] * 2 / 3, c[2]};
         }},
    };
    return cases;
}

TEST_F(PaletteEffectsTest, EveryEntryFollowsItsFormula) {
    for (const WholeCase& c : every_effect()) {
        // Puts the plain colours back in the DAC, so what the previous effect left there plays no
        // part in this one's result.
        set_palette(current_palette);
        c.run();
        pc::Frame f = pc::scan_out();
        int wrong = 0;
        for (int i = 0; i < 256; ++i) {
            // The default palette can stand for the current one here because the two are equal,
            // which the last check of the loop confirms.
            Rgb was = {default_palette[3 * i], default_palette[3 * i + 1],
                       default_palette[3 * i + 2]};
            Rgb got = {f.dac[3 * i], f.dac[3 * i + 1], f.dac[3 * i + 2]};
            // The count goes up for each mismatch, but only the first three are reported by entry,
            // so a broken effect does not print 256 lines.
            if (got != c.expected(was) && wrong++ < 3) ADD_FAILURE() << c.effect << " entry " << i;
        }
        EXPECT_EQ(wrong, 0) << c.effect;
        EXPECT_EQ(std::memcmp(current_palette, default_palette, 768), 0) << c.effect;
    }
}

TEST_F(PaletteEffectsTest, UploadingTheCurrentPaletteRestoresTheLook) {
    palette_grey();
    // Without a visible change here, the final comparison would pass even if the upload did
    // nothing.
    ASSERT_NE(std::memcmp(pc::scan_out().dac, current_palette, 768), 0);
    set_palette(current_palette);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, current_palette, 768), 0);
}

// A palette file may hold bytes above 63; the DAC keeps their low six bits, and so does the
// current palette: a plain upload, brightness 100 and every other effect start from the same
// colours.
TEST_F(PaletteEffectsTest, PaletteFileBytesAboveSixBitsAreWhatTheDacHolds) {
    ScratchDir dir;
    std::string bytes(768, '\0');
    // The bytes run from 0 to 255 three times, so each level above 63 occurs.
    for (int i = 0; i < 768; ++i) bytes[size_t(i)] = char(i & 0xFF);
    ASSERT_TRUE(write_file("wide.pal", bytes));
    load_palette_file("wide.pal");
    Palette shown;
    std::memcpy(shown, pc::scan_out().dac, sizeof shown);
    // The high bits are dropped, not scaled down: 64 shows as 0 and 255 as 63.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(shown[i], i & 0x3F) << i;
    EXPECT_EQ(std::memcmp(current_palette, shown, sizeof shown), 0);
    for (const WholeCase& c : every_effect()) {
        c.run();
        pc::Frame f = pc::scan_out();
        int wrong = 0;
        for (int i = 0; i < 256; ++i) {
            // The expected colours come from what the plain upload showed. Effects do not build on
            // one another, so this holds for each of them in turn.
            Rgb was = {shown[3 * i], shown[3 * i + 1], shown[3 * i + 2]};
            Rgb got = {f.dac[3 * i], f.dac[3 * i + 1], f.dac[3 * i + 2]};
            if (got != c.expected(was) && wrong++ < 3) ADD_FAILURE() << c.effect << " entry " << i;
        }
        EXPECT_EQ(wrong, 0) << c.effect;
    }
}

// The effects start from the current palette, not from the default one.
TEST_F(PaletteEffectsTest, EffectsWorkOnTheCurrentPalette) {
    // The values stay within six bits, so the DAC can hold them unchanged. Nothing uploads them
    // here; brightness 100 has to bring them to the DAC.
    for (int i = 0; i < 768; ++i) current_palette[i] = uint8_t((i * 7) % 64);
    palette_brightness(100);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, current_palette, 768), 0);
}

}  // namespace
