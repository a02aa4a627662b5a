// Framed panels and buttons.
#include "gfx/raster/panels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/text/fonts.h"
#include "gfx/text/johab.h"
#include "gfx/text/text.h"
#include "support/back_buffer.h"
#include "support/display_fixture.h"
#include "support/golden.h"
#include "support/text_fixture.h"

namespace {

// Four different colours, so a pixel's value tells which part of the panel drew it last.
constexpr int BORDER = 7, FILL = 8, INK = 15, BACKGROUND = 0;

// Solid glyphs everywhere, so that a text covers exactly 8 pixels a byte by 16 rows.
class PanelTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // With each bit of a glyph set, the box around the ink gives the exact place and size of
        // the text.
        std::memset(latin_font, 0xFF, sizeof latin_font);
        std::memset(hangul_initials, 0xFF, sizeof hangul_initials);
        clear_back(BACKGROUND);
    }
};

TEST_F(PanelTest, TextIsCentred) {
    struct Case {
        const char* name;
        int32_t x1, y1, x2, y2;
        std::string text;
        Box ink;
    };
    // The left edge is x1 plus half the room left over. The status line has 23 * 8 = 184 pixels of
    // text in 639, so it starts at 455 / 2 = 227 and ends at 410; its top is 460 + (19 - 16) / 2 =
    // 461. The wide text has 40 - 80 = -40 pixels of room, starts at 10 - 20 = -10, and shows from
    // 0 to 69.
    const Case cases[] = {
        {"status line, 23 bytes", 0, 460, 639, 479, std::string(23, 'x'), {227, 461, 410, 476}},
        {"menu button, 20 Johab bytes",
         200,
         150,
         400,
         180,
         johab("펜 에니메이션 만들기").data(),
         {220, 157, 379, 172}},
        // Wider than the panel: starts left of x1 by half the overhang, off the screen dropped.
        {"text wider than its panel", 10, 0, 50, 20, std::string(10, 'x'), {0, 2, 69, 17}},
        {"odd room truncates toward zero", 0, 0, 9, 18, "x", {0, 1, 7, 16}},
    };
    for (const Case& c : cases) {
        clear_back(BACKGROUND);
        text_panel(c.x1, c.y1, c.x2, c.y2, BORDER, FILL, INK, c.text.c_str());
        EXPECT_EQ(box_of(INK), c.ink) << c.name;
        // The panel's top row lies above the text in each case, so its corner still shows the
        // border even where the text is wider than the panel.
        EXPECT_EQ(at(screen.back, c.x1 > 0 ? c.x1 : 0, c.y1), BORDER) << c.name;
    }
}

TEST_F(PanelTest, FrameAndFill) {
    text_panel(100, 50, 140, 90, BORDER, FILL, INK, "");
    // The scan reaches two pixels beyond the panel on each side, to catch anything drawn outside
    // it.
    for (int32_t y = 48; y <= 92; ++y) {
        for (int32_t x = 98; x <= 142; ++x) {
            const bool edge = (x == 100 || x == 140) && y >= 50 && y <= 90;
            const bool top_bottom = (y == 50 || y == 90) && x >= 100 && x <= 140;
            const bool inside = x > 100 && x < 140 && y > 50 && y < 90;
            const int expected = edge || top_bottom ? BORDER : inside ? FILL : BACKGROUND;
            ASSERT_EQ(at(screen.back, x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(PanelTest, LowerEdgeFirst) {
    // The file-name prompt's corners: (150, 200) - (450, 170).
    text_panel(150, 200, 450, 170, 15, 7, 8, "x");
    // The fill runs from y1 + 1 to y2 - 1, here 201 and 169, and so covers both horizontal edges
    // and one row beyond each. Only the vertical borders remain. The text starts at 200 + (-30 -
    // 16) / 2 = 177.
    for (int32_t y = 165; y <= 205; ++y) {
        for (int32_t x = 145; x <= 455; ++x) {
            const bool fill = x >= 151 && x <= 449 && y >= 169 && y <= 201;
            const bool border = (x == 150 || x == 450) && y >= 170 && y <= 200;
            const bool text = x >= 296 && x <= 303 && y >= 177 && y <= 192;
            const int expected = text ? 8 : fill ? 7 : border ? 15 : BACKGROUND;
            ASSERT_EQ(at(screen.back, x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(PanelTest, PercentSignIsDrawnAsItStands) {
    // The text is 10 bytes, 80 pixels. Taken as a format string, %d, %s and %n would look for
    // arguments that were never passed.
    text_panel(0, 0, 639, 40, BORDER, FILL, INK, "100%d %s%n");
    EXPECT_EQ(box_of(INK), (Box{(639 - 80) / 2, 12, (639 - 80) / 2 + 79, 27}));
}

TEST_F(PanelTest, TitledBoxPutsTheTitleOverTheTopEdge) {
    titled_box(100, 100, 300, 200, BORDER, FILL, INK, "abcd%");
    // Five bytes take 40 pixels, so the title covers x 180 to 219. It starts on row 100 itself and
    // replaces the border there, while x = 179, just left of it, keeps the border.
    EXPECT_EQ(box_of(INK), (Box{100 + (200 - 40) / 2, 100, 100 + (200 - 40) / 2 + 39, 115}));
    EXPECT_EQ(at(screen.back, 100, 100), BORDER);
    EXPECT_EQ(at(screen.back, 179, 100), BORDER);
    EXPECT_EQ(at(screen.back, 300, 200), BORDER);
    EXPECT_EQ(at(screen.back, 150, 150), FILL);
}

TEST_F(PanelTest, TitleWindowRows) {
    // The background is 3 and the window's five colours differ from it and from each other, so the
    // untouched row between title bar and body can be recognised.
    clear_back(3);
    title_window(10, 20, 110, 120, 1, 2, 4, 5, 6, "t");
    for (int32_t y = 20; y <= 120; ++y) {
        // x = 30 is inside the window but clear of the title letter, which covers x 56 to 63.
        const uint8_t left = at(screen.back, 10, y), inside = at(screen.back, 30, y);
        if (y <= 36) {  // title bar, rows y1 to y1 + 16
            EXPECT_EQ(left, 1) << y;
            EXPECT_EQ(inside, y == 20 || y == 36 ? 1 : 2) << y;
        } else if (y == 37) {  // the gap, untouched
            EXPECT_EQ(left, 3);
            EXPECT_EQ(inside, 3);
        } else {  // body frame from y1 + 18
            EXPECT_EQ(left, 5) << y;
            EXPECT_EQ(inside, y == 38 || y == 120 ? 5 : 6) << y;
        }
    }
    EXPECT_EQ(box_of(4), (Box{10 + (100 - 8) / 2, 20, 10 + (100 - 8) / 2 + 7, 35}));
}

TEST_F(PanelTest, SpritePanelPlacement) {
    std::vector<uint8_t> sprite(20 * 10, 9);
    sprite[0] = 0;  // transparent
    sprite_panel(0, 0, 100, 50, 20, 10, BORDER, FILL, sprite.data());
    // The sprite starts one pixel past half the spare room: (100 - 20) / 2 + 1 = 41 and (50 - 10)
    // / 2 + 1 = 21. Its transparent first pixel does not shrink the box, as the rest of that row
    // and column is drawn.
    EXPECT_EQ(box_of(9), (Box{41, 21, 60, 30}));
    EXPECT_EQ(at(screen.back, 41, 21), FILL);
    EXPECT_EQ(at(screen.back, 0, 0), BORDER);
    EXPECT_EQ(at(screen.back, 100, 50), BORDER);
}

}  // namespace

namespace {

// With the fonts the build made.
using PanelPictureTest = DisplayTest;

TEST_F(PanelPictureTest, MenuButtons) {
    clear_back(0);
    text_panel(200, 150, 400, 180, 7, 8, 15, johab("펜 에니메이션 만들기").data());
    text_panel(200, 190, 400, 220, 7, 8, 15, johab("펜 에니메이션 보기").data());
    text_panel(200, 230, 400, 260, 7, 8, 15, johab("프로그램 끝내기").data());
    // The panels are drawn in the back buffer and have to be presented before the screen can be
    // compared.
    present();
    EXPECT_TRUE(screen_matches_golden("menu_buttons"));
}

}  // namespace
