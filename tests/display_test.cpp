// Opening the display, VESA modes, banked presentation.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gfx/display/back_buffer.h"
#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/display/vesa.h"
#include "platform/inspect.h"
#include "platform/pc.h"
#include "platform/power.h"
#include "support/display_fixture.h"

namespace {

class OpenTest : public MachineTest {
protected:
    void TearDown() override {
        gfx_close();
        MachineTest::TearDown();
    }
};

TEST_F(OpenTest, Mode13hGeometry) {
    ASSERT_EQ(gfx_open(0x13), 0);
    EXPECT_EQ(pc::video_mode(), 0x13);
    EXPECT_EQ(screen.width, 320);
    EXPECT_EQ(screen.height, 200);
    EXPECT_EQ(screen.size, 64000);
    EXPECT_EQ(screen.bank_count, 0);
    EXPECT_EQ(screen.bank_tail, 64000);
    EXPECT_EQ(screen.rows[199], 63680);
}

TEST_F(OpenTest, Mode101hGeometry) {
    ASSERT_EQ(gfx_open(0x101), 0);
    EXPECT_EQ(pc::video_mode(), 0x101);
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    EXPECT_EQ(screen.size, 307200);
    EXPECT_EQ(screen.bank_count, 4);
    EXPECT_EQ(screen.bank_tail, 45056);
    EXPECT_EQ(screen.rows[479], 306560);
    EXPECT_EQ(screen.window, pc::flat(0xA0000));
}

TEST_F(OpenTest, CloseReturnsToTextModeAndDrawsNothingAfterwards) {
    ASSERT_EQ(gfx_open(0x101), 0);
    gfx_close();
    EXPECT_EQ(pc::video_mode(), 3);
    EXPECT_EQ(screen.back, nullptr);
    EXPECT_EQ(screen.width, 0);
    clear_back(5);
    present();  // no crash, nothing written
}

struct BankCase {
    int granularity_kb;
    int shift;
    std::vector<uint32_t> positions;
};

class BankTest : public MachineTest, public ::testing::WithParamInterface<BankCase> {};

TEST_P(BankTest, ShiftAndWindowPositions) {
    pc::Config c = config_;
    c.card.granularity_kb = GetParam().granularity_kb;
    reboot(c);
    ASSERT_EQ(gfx_open(0x101), 0);
    EXPECT_EQ(screen.bank_shift, GetParam().shift);
    pc::counters().window_positions.clear();
    present();
    EXPECT_EQ(pc::counters().window_positions, GetParam().positions);
    gfx_close();
}

INSTANTIATE_TEST_SUITE_P(Granularities, BankTest,
                         ::testing::Values(BankCase{64, 0, {0, 1, 2, 3, 4}},
                                           BankCase{16, 2, {0, 4, 8, 12, 16}},
                                           BankCase{4, 4, {0, 16, 32, 48, 64}},
                                           BankCase{1, 6, {0, 64, 128, 192, 256}}));

// Moving the window: reads after a move see video memory at the new position, bytes written
// before it (a few, in chunks far apart) reach video memory at the old one, and a watcher learns
// of exactly the stretch of chunks they are in. Positions 64 KB apart and closer (overlapping).
struct MoveCase {
    const char* name;
    int granularity_kb;
    uint16_t from, to;  // window positions, in granularity units
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowMoveTest : public MachineTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(WindowMoveTest, ReadsSeeVideoMemoryAndWritesReachIt) {
    const MoveCase& c = GetParam();
    pc::Config config = config_;
    config.card.granularity_kb = c.granularity_kb;
    reboot(config);
    ASSERT_EQ(gfx_open(0x101), 0);
    for (int i = 0; i < screen.size; ++i) screen.back[i] = static_cast<uint8_t>(i * 13 + i / 251);
    present();
    std::vector<uint8_t> model(pc::vram(), pc::vram() + pc::vram_size());
    const int watcher = pc::watch_picture();
    const size_t gran = size_t(c.granularity_kb) * 1024;
    ASSERT_EQ(set_window_position(c.from), 0x004F);
    pc::view_frame(watcher);  // what changed so far is known
    const size_t from = c.from * gran, to = c.to * gran;
    ASSERT_EQ(std::memcmp(screen.window, model.data() + from, 65536), 0) << c.name;
    for (size_t at : {size_t(5), size_t(40000), size_t(40001)}) {
        screen.window[at] = uint8_t(~screen.window[at]);
        model[from + at] = screen.window[at];
    }
    ASSERT_EQ(set_window_position(c.to), 0x004F);
    EXPECT_EQ(std::memcmp(screen.window, model.data() + to, 65536), 0) << c.name << ": reads";
    const pc::FrameView v = pc::view_frame(watcher);
    EXPECT_EQ(std::memcmp(pc::vram(), model.data(), model.size()), 0) << c.name << ": writes";
    EXPECT_EQ(v.changed_from, uint32_t(from)) << c.name << ": the first chunk written";
    EXPECT_EQ(v.changed_to, uint32_t(from + 40960)) << c.name << ": the last chunk written";
    EXPECT_GE(pc::view_frame(watcher).changed_from, pc::view_frame(watcher).changed_to);
    gfx_close();
}

INSTANTIATE_TEST_SUITE_P(Positions, WindowMoveTest,
                         ::testing::Values(MoveCase{"apart", 64, 1, 3}, MoveCase{"back", 64, 3, 0},
                                           MoveCase{"next", 64, 2, 3},
                                           MoveCase{"overlapping_up", 4, 16, 17},
                                           MoveCase{"overlapping_down", 4, 20, 13},
                                           MoveCase{"apart_small_steps", 4, 2, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenTest, InvalidGranularityRefusesTheMode) {
    for (int gran : {0, 3, 48, 128}) {
        pc::Config c = config_;
        c.card.granularity_kb = gran;
        reboot(c);
        EXPECT_EQ(vesa_init(0x101), -1) << gran;
        EXPECT_EQ(gfx_open(0x101), -1) << gran;
        EXPECT_EQ(screen.width, 0);
        EXPECT_EQ(screen.back, nullptr);
    }
}

TEST_F(OpenTest, SameBankTwiceReachesTheBiosOnce) {
    ASSERT_EQ(gfx_open(0x101), 0);
    int before = pc::counters().vbe_set_window;
    vbe_set_bank(2);
    vbe_set_bank(2);
    EXPECT_EQ(pc::counters().vbe_set_window, before + 1);
    EXPECT_EQ(screen.current_bank, 2);
}

TEST_F(OpenTest, PresentSelectsFiveBanksIn101hAndNoneIn13h) {
    ASSERT_EQ(gfx_open(0x101), 0);
    for (int frame = 0; frame < 3; ++frame) {
        int before = pc::counters().vbe_set_window;
        present();
        EXPECT_EQ(pc::counters().vbe_set_window - before, 5);
    }
    ASSERT_EQ(gfx_open(0x13), 0);
    int int10 = pc::counters().int10;
    present();
    present();
    EXPECT_EQ(pc::counters().int10, int10);
}

TEST_F(OpenTest, FrameReachesVideoMemoryExactly) {
    for (int mode : {0x101, 0x13, 0x103}) {
        ASSERT_EQ(gfx_open(mode), 0);
        for (int i = 0; i < screen.size; ++i)
            screen.back[i] = static_cast<uint8_t>(i * 7 + i / 640);
        present();
        EXPECT_EQ(std::memcmp(pc::vram(), screen.back, size_t(screen.size)), 0) << mode;
        pc::Frame f = pc::scan_out();
        ASSERT_EQ(f.width, screen.width);
        ASSERT_EQ(f.height, screen.height);
        EXPECT_EQ(std::memcmp(f.pixels.data(), screen.back, size_t(screen.size)), 0);
    }
}

// A frame grabber's view names a range holding every byte that changed since the view before,
// and an empty one when nothing did; the first view after a mode set names the whole picture.
// The last bank of a 640 x 480 picture lies mostly beyond it: a view shows the picture, and
// what was written beyond it still reaches video memory, through a switch or when asked for.
TEST_F(OpenTest, WritesBeyondThePictureReachVideoMemoryAfterAView) {
    ASSERT_EQ(gfx_open(0x101), 0);
    present();
    const int watcher = pc::watch_picture();
    ASSERT_EQ(set_window_position(4), 0x004F);
    pc::view_frame(watcher);
    const uint32_t bank = 4 * 65536;
    screen.window[100] = 7;    // on the picture
    screen.window[50000] = 9;  // beyond it
    const pc::FrameView v = pc::view_frame(watcher);
    EXPECT_EQ(v.pixels[bank + 100], 7);
    EXPECT_EQ(v.changed_from, bank);
    EXPECT_EQ(pc::vram()[bank + 50000], 9);
    screen.window[50000] = 11;
    pc::view_frame(watcher);
    ASSERT_EQ(set_window_position(0), 0x004F);
    EXPECT_EQ(pc::vram()[bank + 50000], 11);
    ASSERT_EQ(set_window_position(4), 0x004F);
    EXPECT_EQ(screen.window[50000], 11) << "reads see it";
    gfx_close();
}

TEST_F(OpenTest, ViewNamesEveryChangeSinceTheViewBefore) {
    ASSERT_EQ(gfx_open(0x101), 0);
    const int watcher = pc::watch_picture();
    pc::FrameView first = pc::view_frame(watcher);
    EXPECT_EQ(first.changed_from, 0u);
    EXPECT_EQ(first.changed_to, uint32_t(screen.size));
    present();  // the back buffer as it was opened
    pc::view_frame(watcher);
    struct Change {
        const char* name;
        std::vector<int> at;  // offsets of pixels to change before the present
    };
    const Change changes[] = {
        {"none", {}},
        {"first_pixel", {0}},
        {"inside_bank_1", {70000}},
        {"across_banks", {65535, 65536}},
        {"last_pixel", {307199}},
        {"far_apart", {3, 300000}},
        {"none_again", {}},
    };
    std::vector<uint8_t> before(pc::vram(), pc::vram() + screen.size);
    for (const Change& c : changes) {
        for (int i : c.at) screen.back[i] = uint8_t(screen.back[i] + 1);
        present();
        pc::FrameView v = pc::view_frame(watcher);
        ASSERT_EQ(v.pixels, pc::vram()) << c.name;
        for (int i = 0; i < screen.size; ++i) {
            const bool inside = uint32_t(i) >= v.changed_from && uint32_t(i) < v.changed_to;
            if (!inside) {
                ASSERT_EQ(v.pixels[i], before[i]) << c.name << " at " << i;
            }
        }
        for (int i : c.at) {
            EXPECT_TRUE(uint32_t(i) >= v.changed_from && uint32_t(i) < v.changed_to) << c.name;
        }
        if (c.at.empty()) {
            EXPECT_GE(v.changed_from, v.changed_to) << c.name;
        } else {
            EXPECT_LE(v.changed_to - v.changed_from, 2048u + uint32_t(c.at.back() - c.at[0]))
                << c.name << ": no more than the chunks around the changes";
        }
        EXPECT_EQ(std::memcmp(v.pixels, screen.back, size_t(screen.size)), 0) << c.name;
        before.assign(v.pixels, v.pixels + screen.size);
    }
    ASSERT_EQ(gfx_open(0x101), 0);
    pc::FrameView after_mode_set = pc::view_frame(watcher);
    EXPECT_EQ(after_mode_set.changed_from, 0u);
    EXPECT_EQ(after_mode_set.changed_to, uint32_t(screen.size));
}

// Each watcher learns what changed since it last looked, whoever else looked meanwhile; a new
// watcher, and one that is no longer one, sees the whole picture as changed.
TEST_F(OpenTest, EachWatcherSeesTheChangesSinceItsOwnLastView) {
    ASSERT_EQ(gfx_open(0x101), 0);
    clear_back(0);  // a new back buffer holds whatever the allocator gave, maybe the 1s below
    const int a = pc::watch_picture(), b = pc::watch_picture();
    ASSERT_NE(a, b);
    pc::view_frame(a);
    pc::view_frame(b);
    const auto changed = [](int watcher) {
        const pc::FrameView v = pc::view_frame(watcher);
        return std::pair{v.changed_from, v.changed_to};
    };
    const auto none = std::pair{0u, 0u};
    screen.back[100] = 1;
    present();
    const auto first = changed(a);
    EXPECT_TRUE(first.first <= 100 && first.second > 100);
    EXPECT_EQ(changed(a), none) << "a has seen it";
    screen.back[200000] = 1;
    present();
    const auto both = changed(b);  // b has seen neither change
    EXPECT_TRUE(both.first <= 100 && both.second > 200000);
    const auto second = changed(a);
    EXPECT_TRUE(second.first <= 200000 && second.second > 200000 && second.first > 100);
    const int c = pc::watch_picture();
    EXPECT_EQ(changed(c), std::pair(0u, uint32_t(screen.size))) << "a new watcher";
    EXPECT_EQ(changed(c), none);
    pc::unwatch_picture(c);
    EXPECT_EQ(changed(c), std::pair(0u, uint32_t(screen.size))) << "no longer a watcher";
    EXPECT_EQ(changed(-1), std::pair(0u, uint32_t(screen.size))) << "never a watcher";
    EXPECT_EQ(pc::watch_picture(), c) << "its place is taken again";
}

TEST_F(OpenTest, ClearBackUsesTheLowByte) {
    ASSERT_EQ(gfx_open(0x101), 0);
    clear_back(256 + 7);
    for (int i = 0; i < screen.size; ++i) ASSERT_EQ(screen.back[i], 7) << i;
}

struct NoVbeCase {
    const char* name;
    pc::CardConfig card;
};

class NoVbeTest : public MachineTest, public ::testing::WithParamInterface<NoVbeCase> {};

TEST_P(NoVbeTest, PrintsTheMessageAndNeverWritesVideoMemory) {
    pc::Config c = config_;
    c.card = GetParam().card;
    reboot(c);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gfx_open(0x101), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "VESA BIOS Not Found !!!!\n");
    EXPECT_EQ(pc::video_mode(), 3);
    EXPECT_EQ(screen.width, 0);
    EXPECT_EQ(screen.height, 0);
    clear_back(9);
    present();
    const uint8_t* v = pc::vram();
    EXPECT_TRUE(std::all_of(v, v + 0x10000, [](uint8_t b) { return b == 0; }));
}

pc::CardConfig card_without_vbe() {
    pc::CardConfig c;
    c.vbe = false;
    return c;
}
pc::CardConfig card_answering(pc::VbeInfoAnswer a) {
    pc::CardConfig c;
    c.info_answer = a;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, NoVbeTest,
    ::testing::Values(NoVbeCase{"none", card_without_vbe()},
                      NoVbeCase{"fails", card_answering(pc::VbeInfoAnswer::fails)},
                      NoVbeCase{"signature", card_answering(pc::VbeInfoAnswer::wrong_signature)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenTest, UnsupportedModeIsLeftSetButRefused) {
    pc::Config c = config_;
    c.card.modes = {{0x101, 640, 480, false}};
    reboot(c);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(vesa_init(0x101), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // no message for this one
    EXPECT_EQ(pc::video_mode(), 0x101);
}

TEST_F(OpenTest, MissingModeIsRefusedWithoutMessage) {
    pc::Config c = config_;
    c.card.modes = {{0x100, 640, 400, true}};
    reboot(c);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gfx_open(0x101), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pc::video_mode(), 3);
}

TEST_F(OpenTest, FailedModeSetKeepsEarlierGeometry) {
    ASSERT_EQ(gfx_open(0x101), 0);
    EXPECT_EQ(vbe_set_mode(0x777), 0);
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
}

TEST_F(OpenTest, DacHoldsTheDefaultPaletteAfterOpen) {
    ASSERT_EQ(gfx_open(0x101), 0);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, default_palette, 768), 0);
    // The DAC read back through its own ports.
    pc::outp(0x3C7, 0);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(pc::inp(0x3C9), default_palette[i]) << i;
}

TEST_F(OpenTest, SecondOpenRestoresTheDefaultPalette) {
    ASSERT_EQ(gfx_open(0x101), 0);
    uint8_t other[768];
    for (int i = 0; i < 768; ++i) other[i] = static_cast<uint8_t>(i % 64);
    std::memcpy(current_palette, other, 768);
    set_palette(current_palette);
    ASSERT_NE(std::memcmp(pc::scan_out().dac, default_palette, 768), 0);
    ASSERT_EQ(gfx_open(0x101), 0);
    EXPECT_EQ(std::memcmp(current_palette, default_palette, 768), 0);
    EXPECT_EQ(std::memcmp(pc::scan_out().dac, default_palette, 768), 0);
}

TEST_F(OpenTest, InitKeepsTheCurrentPalette) {
    ASSERT_EQ(gfx_open(0x101), 0);
    current_palette[3] = 0x11;
    ASSERT_EQ(gfx_init(0x101), 0);
    EXPECT_EQ(pc::scan_out().dac[3], 0x11);
}

}  // namespace
