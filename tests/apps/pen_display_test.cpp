// Opening the display as the maker and the player do, and ending in text mode when it fails.
#include <gtest/gtest.h>

#include "apps/pen/pen.h"
#include "gfx/display/screen.h"
#include "gfx/files/sprite_bank.h"
#include "platform/inspect.h"
#include "platform/power.h"
#include "support/display_fixture.h"

namespace {

class PenDisplayTest : public MachineTest {
protected:
    void TearDown() override {
        free_sprite_bank();
        gfx_close();
        MachineTest::TearDown();
    }
};

TEST_F(PenDisplayTest, OpensMode101hWithThePenSprites) {
    int bank = 99;
    ASSERT_EQ(open_pen_display_found(&bank), 0);
    EXPECT_EQ(pc::video_mode(), 0x101);
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    EXPECT_GT(sprite_bank.count, 0);
    EXPECT_EQ(bank, 1);
}

struct RefusedCard {
    const char* name;
    pc::CardConfig card;
};

void PrintTo(const RefusedCard& c, std::ostream* os) {
    *os << c.name;
}

pc::CardConfig card_with(bool vbe, int granularity_kb, bool supported) {
    pc::CardConfig c;
    c.vbe = vbe;
    c.granularity_kb = granularity_kb;
    c.modes = {{0x101, 640, 480, supported}};
    return c;
}

class RefusedModeTest : public PenDisplayTest, public ::testing::WithParamInterface<RefusedCard> {};

// The card may already have switched into the mode the library then refused: the program that
// ends on the failure finds the card back in text mode.
TEST_P(RefusedModeTest, EndsInTextMode) {
    pc::Config c = config_;
    c.card = GetParam().card;
    reboot(c);
    ::testing::internal::CaptureStdout();
    int bank = 99;
    EXPECT_EQ(open_pen_display_found(&bank), -1);
    EXPECT_EQ(bank, -1);  // nothing was loaded
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(pc::video_mode(), 3);
    EXPECT_EQ(screen.width, 0);
    EXPECT_EQ(screen.back, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, RefusedModeTest,
    ::testing::Values(RefusedCard{"unsupported_by_the_hardware", card_with(true, 64, false)},
                      RefusedCard{"granularity_without_bank_shift", card_with(true, 48, true)},
                      RefusedCard{"no_vbe", card_with(false, 64, true)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
