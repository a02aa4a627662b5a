// The mouse over the driver: reset, ranges with clamping, position, buttons, edge bits.
#include <gtest/gtest.h>

#include "gfx/input/mouse.h"
#include "gfx/time/clock.h"
#include "platform/input.h"
#include "platform/power.h"
#include "support/display_fixture.h"

namespace {

// The fixture zeroes the shared mouse state for each test and lets a test script host events that
// have taken place by the time it reads the mouse.
class MouseTest : public DisplayTest {
protected:
    void SetUp() override {
        // The state is a global that outlives a test, so buttons or a position left by an earlier
        // test would show up before the first read.
        mouse = MouseState{0, 0, 0};
        DisplayTest::SetUp();
    }
    void script(const std::string& text) {
        std::string error;
        ASSERT_TRUE(pc::add_script(text, error)) << error;
        // The events only take effect as time passes. This wait lets those due at 0 happen before
        // the caller's mouse_read().
        delay_ms(1);
    }
};

TEST_F(MouseTest, StateIsZeroBeforeTheFirstRead) {
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);
}

TEST_F(MouseTest, ResetAnswersWhetherADriverIsThere) {
    EXPECT_EQ(mouse_init(1280, 960), 0xFFFF);
    pc::Config c = config_;
    c.mouse_driver = false;
    reboot(c);
    EXPECT_EQ(mouse_init(1280, 960), 0);
    mouse_read();  // the calls still return, with whatever the registers held
    EXPECT_EQ(mouse.buttons, 0);
}

TEST_F(MouseTest, PositionIsClampedToTheRangeWithInclusiveMaxima) {
    mouse_init(1280, 960);
    struct Case {
        int x, y, want_x, want_y;
    };
    // Each axis is clamped on its own: in the last case x drops from 1281 to 1280 while y stays
    // 17.
    const Case cases[] = {{640, 480, 640, 480},
                          {1280, 960, 1280, 960},
                          {5000, 5000, 1280, 960},
                          {0, 0, 0, 0},
                          {1281, 17, 1280, 17}};
    for (const Case& c : cases) {
        mouse_set_pos(c.x, c.y);
        mouse_read();
        EXPECT_EQ(mouse.x, c.want_x) << c.x;
        EXPECT_EQ(mouse.y, c.want_y) << c.y;
    }
    // The last case left the position at (1280, 17). The new range alone pulls x down to 200 and y
    // up to 50, without another mouse_set_pos().
    mouse_set_range(100, 50, 200, 60);
    mouse_read();
    EXPECT_EQ(mouse.x, 200);
    EXPECT_EQ(mouse.y, 50);
}

TEST_F(MouseTest, HostPointerMapsSoThatHalvingGivesThePixel) {
    mouse_init(1280, 960);
    for (int px : {0, 1, 319, 320, 639}) {
        script("0 move " + std::to_string(px) + " " + std::to_string(px % 480) + "\n");
        mouse_read();
        EXPECT_EQ(mouse.x >> 1, px);
        EXPECT_EQ(mouse.y >> 1, px % 480);
    }
}

TEST_F(MouseTest, ButtonsMapToBits) {
    mouse_init(1280, 960);
    script("0 press left\n");
    mouse_read();
    EXPECT_EQ(mouse.buttons, 1);
    // Left is still held from the first script, so the bits add up to 1 + 2 + 4 = 7.
    script("0 press right\n0 press middle\n");
    mouse_read();
    EXPECT_EQ(mouse.buttons, 7);
    script("0 release left\n0 release middle\n");
    mouse_read();
    EXPECT_EQ(mouse.buttons, 2);
}

TEST_F(MouseTest, EdgeBits) {
    struct Case {
        int x, y, bits;
    };
    // Bit 1 is the top, 2 the bottom, 4 the left and 8 the right. (3, 9) is left and bottom, 4 + 2
    // = 6, while (4, 8) touches neither.
    const Case cases[] = {{640, 480, 10}, {0, 0, 5}, {6, 6, 0}, {4, 8, 0}, {3, 9, 6}};
    for (const Case& c : cases) {
        mouse = MouseState{0, c.x, c.y};
        EXPECT_EQ(mouse_edge_bits(), c.bits) << c.x << "," << c.y;
    }
}

}  // namespace

namespace {

class ClickTest : public DisplayTest {};

TEST_F(ClickTest, AClickBetweenTwoReadsIsSeenOnce) {
    mouse_init(1280, 960);
    std::string error;
    ASSERT_TRUE(pc::add_script("0 press left\n+1 release left\n", error)) << error;
    delay_ms(5);  // both happened before the program looked
    // The first read still reports the press although the button is already up, and reading uses
    // it up.
    mouse_read();
    EXPECT_EQ(mouse.buttons, 1);
    mouse_read();
    EXPECT_EQ(mouse.buttons, 0);
}

}  // namespace
