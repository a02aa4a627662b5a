// Following the picture from the card's views: only the rows a view names are looked at, the
// rectangle returned is exactly what changed, and the DAC mask is applied.
#include "apps/inkexport/picture.h"
#include "platform/inspect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int W = 16, H = 8;

struct Step {
    const char* name;
    std::vector<int> changes;  // pixels whose index goes up by one before the view
    uint32_t from, to;         // the range the view names
    uint8_t mask;              // the DAC mask the view reports
    bool dac_change;           // the DAC's entry 5 changes too
    FrameRect want;            // the rectangle picture_update returns
};

TEST(Picture, FollowsTheViewsAtTheCostOfWhatChanged) {
    std::vector<uint8_t> vram(W * H);
    for (int i = 0; i < W * H; ++i) vram[i] = uint8_t(i);
    uint8_t dac[768] = {};
    const Step steps[] = {
        {"first_view_is_whole", {}, 0, 0, 0xFF, false, {0, 0, W, H}},
        {"nothing_named", {}, 0, 0, 0xFF, false, {}},
        {"one_pixel", {W * 2 + 3}, W * 2, W * 3, 0xFF, false, {3, 2, 1, 1}},
        {"range_wider_than_change", {W * 5 + 7, W * 6 + 1}, 0, W * H, 0xFF, false, {1, 5, 7, 2}},
        {"named_but_unchanged", {}, 0, W * H, 0xFF, false, {}},
        {"palette_only", {}, 0, 0, 0xFF, true, {}},
        {"mask_looks_at_every_row", {}, 0, 0, 0x0F, false, {0, 1, W, H - 1}},
        {"mask_kept", {W * 7 + 15}, 0, 0, 0x0F, false, {15, 7, 1, 1}},
    };
    Picture p;
    for (const Step& s : steps) {
        for (int i : s.changes) ++vram[i];
        if (s.dac_change) ++dac[15];
        pc::FrameView v;
        v.width = W;
        v.height = H;
        v.pixels = vram.data();
        v.dac = dac;
        v.dac_mask = s.mask;
        v.changed_from = s.from;
        v.changed_to = s.to;
        bool dac_changed = false;
        const FrameRect r = picture_update(p, v, dac_changed);
        EXPECT_EQ(r.x, s.want.x) << s.name;
        EXPECT_EQ(r.y, s.want.y) << s.name;
        EXPECT_EQ(r.w, s.want.w) << s.name;
        EXPECT_EQ(r.h, s.want.h) << s.name;
        EXPECT_EQ(dac_changed, s.dac_change || s.name == steps[0].name) << s.name;
        for (int i = 0; i < W * H; ++i) ASSERT_EQ(p.pixels[i], vram[i] & s.mask) << s.name << i;
        EXPECT_EQ(p.dac[15], dac[15]) << s.name;
    }
}

// A changed rectangle is cut to the frame; what lies wholly outside it is none.
TEST(Picture, ClipsARectangleToTheFrame) {
    struct Case {
        const char* name;
        FrameRect r, want;
    };
    const Case cases[] = {
        {"inside", {2, 3, 4, 2}, {2, 3, 4, 2}},
        {"the whole frame", {0, 0, W, H}, {0, 0, W, H}},
        {"over the top left", {-3, -2, 5, 4}, {0, 0, 2, 2}},
        {"over the bottom right", {14, 6, 10, 10}, {14, 6, 2, 2}},
        {"round the frame", {-5, -5, 40, 40}, {0, 0, W, H}},
        {"right of it", {W, 0, 3, 3}, {}},
        {"below it", {0, H, 3, 3}, {}},
        {"left of it", {-4, 1, 4, 2}, {}},
        {"none", {}, {}},
        {"negative size", {3, 3, -2, 2}, {}},
    };
    for (const Case& c : cases) {
        const FrameRect got = rect_clip(c.r, W, H);
        EXPECT_EQ(got.x, c.want.x) << c.name;
        EXPECT_EQ(got.y, c.want.y) << c.name;
        EXPECT_EQ(got.w, c.want.w) << c.name;
        EXPECT_EQ(got.h, c.want.h) << c.name;
    }
}

}  // namespace
