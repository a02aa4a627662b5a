// Sprite blits: clipping, runs, the variants and the mask.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/raster/primitives.h"
#include "gfx/raster/sprites.h"
#include "support/back_buffer.h"
#include "support/display_fixture.h"

namespace {

constexpr int32_t W = 640, H = 480;
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();

// A sprite as the blits take it: width, height and w × h bytes, in a block of exactly that size
// so that a read past it is caught by the address sanitizer.
struct Sprite {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* data() const { return pixels.empty() ? nullptr : pixels.data(); }
    uint8_t at(int32_t c, int32_t r) const { return pixels[size_t(r) * w + c]; }
};

// A sprite whose every byte is non-zero and differs from its neighbours.
Sprite solid_sprite(int32_t w, int32_t h) {
    Sprite s{w, h, std::vector<uint8_t>(size_t(w) * h)};
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint8_t(1 + i % 250);
    return s;
}

// A sprite from text rows: '.' is 0, a digit is that colour, a letter a..z is 10 + its place.
Sprite sprite_from(const std::vector<const char*>& rows) {
    Sprite s{int32_t(std::strlen(rows[0])), int32_t(rows.size()), {}};
    for (const char* row : rows) {
        for (const char* p = row; *p; ++p) {
            s.pixels.push_back(*p == '.'   ? 0
                               : *p <= '9' ? uint8_t(*p - '0')
                                           : uint8_t(10 + *p - 'a'));
        }
    }
    return s;
}

// The plain definition of the transparent blit: every non-zero sprite pixel that lands on the
// screen is written to `b`, nothing else.
void plain_blit(Buffer& b, int64_t x, int64_t y, const Sprite& s) {
    for (int64_t r = 0; r < s.h; ++r) {
        for (int64_t c = 0; c < s.w; ++c) {
            const int64_t tx = x + c, ty = y + r;
            if (tx < 0 || tx >= W || ty < 0 || ty >= H || s.at(int32_t(c), int32_t(r)) == 0)
                continue;
            at(b, int32_t(tx), int32_t(ty)) = s.at(int32_t(c), int32_t(r));
        }
    }
}

class SpriteTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(screen.width, W);
        ASSERT_EQ(screen.height, H);
        fill_pattern(screen.back, 0);
        before_ = back_copy();
    }
    void restore() { std::memcpy(screen.back, before_.data(), before_.size()); }
    Buffer before_;
};

// --- blit_sprite: clipping and runs -----------------------------------------------------------

struct ClipCase {
    int32_t x, y;
    int32_t c0, c1, r0, r1;  // sprite columns c0 <= c < c1 and rows r0 <= r < r1 are drawn
};

const ClipCase clip_cases[] = {
    {100, 100, 0, 16, 0, 16},                              // wholly on the screen
    {-4, -4, 4, 16, 4, 16},                                // top-left corner
    {630, 0, 0, 10, 0, 16},                                // right edge cuts every row
    {0, 470, 0, 16, 0, 10},                                // bottom edge
    {624, 464, 0, 16, 0, 16},                              // flush with the bottom-right corner
    {625, 465, 0, 15, 0, 15}, {-15, -15, 15, 16, 15, 16},  // one pixel left
    {639, 479, 0, 1, 0, 1},   {-8, 200, 8, 16, 0, 16},
    {W, 10, 0, 0, 0, 0},  // wholly off: right, below, left, above, far away
    {10, H, 0, 0, 0, 0},      {-16, 10, 0, 0, 0, 0},
    {10, -16, 0, 0, 0, 0},    {MIN, MIN, 0, 0, 0, 0},
    {MAX, MAX, 0, 0, 0, 0},   {MAX, 0, 0, 0, 0, 0},
    {0, MIN, 0, 0, 0, 0},
};

TEST_F(SpriteTest, BlitSpriteDrawsExactlyTheVisiblePart) {
    const Sprite s = solid_sprite(16, 16);
    for (const ClipCase& c : clip_cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
        restore();
        blit_sprite(c.x, c.y, s.w, s.h, s.data());
        Buffer want = before_;
        for (int32_t r = c.r0; r < c.r1; ++r)
            for (int32_t col = c.c0; col < c.c1; ++col) at(want, c.x + col, c.y + r) = s.at(col, r);
        EXPECT_TRUE(same_pixels(want, screen.back));
    }
}

TEST_F(SpriteTest, ZeroOrNegativeSizesDrawNothingAndReadNothing) {
    const int32_t sizes[][2] = {{0, 0}, {0, 16}, {16, 0}, {-1, 16}, {16, -1}, {MIN, MIN}, {MIN, 4}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        // A null block: any read of it would fault.
        blit_sprite(10, 10, w, h, nullptr);
        blit_sprite_to(10, 10, w, h, nullptr, screen.back);
        blit_sprite_from_row(10, 10, w, h, 0, nullptr);
        blit_sprite_opaque(10, 10, w, h, nullptr);
        blit_sprite_keyed(10, 10, w, h, 0, nullptr);
        blit_sprite_darkened(10, 10, w, h, nullptr);
        blit_mask(10, 10, w, h, nullptr, MASK_CLEAR);
        EXPECT_TRUE(same_pixels(before_, screen.back));
    }
}

TEST_F(SpriteTest, FramedEmptySpriteDrawsOnlyItsFrame) {
    blit_sprite_framed(10, 10, 0, 0, nullptr);
    Buffer want = before_;
    for (int32_t i = 9; i <= 11; ++i) {
        at(want, i, 9) = at(want, i, 11) = 15;
        at(want, 9, i) = at(want, 11, i) = 15;
    }
    EXPECT_TRUE(same_pixels(want, screen.back));
}

TEST_F(SpriteTest, TransparentBytesLeaveTheTargetAlone) {
    // 5 0 0 7 7 0 9 at x = 0: columns 0, 3, 4 and 6 are written, 1, 2 and 5 are not.
    const Sprite s = sprite_from({"5..77.9"});
    blit_sprite(0, 7, s.w, s.h, s.data());
    Buffer want = before_;
    at(want, 0, 7) = 5;
    at(want, 3, 7) = 7;
    at(want, 4, 7) = 7;
    at(want, 6, 7) = 9;
    EXPECT_TRUE(same_pixels(want, screen.back));
}

TEST_F(SpriteTest, RunsAreFoundAcrossWideRowsAndCutAtTheEdges) {
    // Runs that start, end and cross at multiples of 16 columns, single pixels, a row that is
    // one run, a row with none.
    const Sprite s = sprite_from({
        "1111111111111111111111111111111111111111",
        "........................................",
        "...............22.............3.........",
        "4...............5555555555555555........",
        "66666666666666667777777777777777........",
        ".8.8.8.8.8.8.8.8.8.8.8.8.8.8.8.8.8.8.8.8",
        "aaaaaaaaaaaaaaa.bbbbbbbbbbbbbbb.cccccccc",
        ".......................................d",
    });
    for (auto [x, y] : {std::pair{10, 10},
                        {-3, 5},
                        {-17, 0},
                        {-31, 1},
                        {620, 20},
                        {608, 475},
                        {601, -3},
                        {-39, 100},
                        {639, 479}}) {
        SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
        restore();
        blit_sprite(x, y, s.w, s.h, s.data());
        Buffer want = before_;
        plain_blit(want, x, y, s);
        EXPECT_TRUE(same_pixels(want, screen.back));
    }
}

TEST_F(SpriteTest, NarrowSpritesReadOnlyTheirOwnBytes) {
    for (int32_t w = 1; w <= 17; ++w) {
        Sprite s{w, 3, std::vector<uint8_t>(size_t(w) * 3)};
        for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = i % 3 == 1 ? 0 : uint8_t(i + 1);
        for (auto [x, y] : {std::pair{5, 5}, {-2, 5}, {W - 2, 5}, {-w + 1, H - 1}}) {
            SCOPED_TRACE(testing::Message() << w << " wide at (" << x << ", " << y << ")");
            restore();
            blit_sprite(x, y, s.w, s.h, s.data());
            Buffer want = before_;
            plain_blit(want, x, y, s);
            EXPECT_TRUE(same_pixels(want, screen.back));
        }
    }
}

// --- blit_sprite_to ---------------------------------------------------------------------------

TEST_F(SpriteTest, BlitSpriteToMatchesBlitSpriteByteForByte) {
    const Sprite s = sprite_from({
        "..7777..",
        ".788887.",
        "78888887",
        "7880.887",
        ".788887.",
        "..7777..",
    });
    Buffer canvas(screen.size);
    for (const ClipCase& c : clip_cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
        restore();
        std::memcpy(canvas.data(), before_.data(), canvas.size());
        blit_sprite(c.x, c.y, s.w, s.h, s.data());
        const Buffer drawn = back_copy();
        restore();
        blit_sprite_to(c.x, c.y, s.w, s.h, s.data(), canvas.data());
        EXPECT_TRUE(same_pixels(drawn, canvas.data()));
        EXPECT_TRUE(same_pixels(before_, screen.back)) << "the back buffer was touched";
    }
}

// --- Variants ---------------------------------------------------------------------------------

TEST_F(SpriteTest, FramedLeavesAGapRightAndBelow) {
    const Sprite s = solid_sprite(4, 4);
    blit_sprite_framed(10, 10, s.w, s.h, s.data());
    Buffer want = before_;
    for (int32_t i = 9; i <= 15; ++i) {
        at(want, i, 9) = at(want, i, 15) = 15;  // rows 9 and 15
        at(want, 9, i) = at(want, 15, i) = 15;  // columns 9 and 15
    }
    plain_blit(want, 10, 10, s);  // row 14 and column 14 keep what they held
    EXPECT_TRUE(same_pixels(want, screen.back));
}

TEST_F(SpriteTest, FramedClipsItsFrameLikeLines) {
    const Sprite s = solid_sprite(8, 8);
    for (auto [x, y] : {std::pair{0, 0}, {633, 473}, {-20, 100}, {MAX, MAX}, {MIN, MIN}}) {
        SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
        restore();
        blit_sprite_framed(x, y, s.w, s.h, s.data());
        const Buffer drawn = back_copy();
        restore();
        // The frame is four clipped lines; ends past the 32-bit range lie off the screen.
        const auto pin = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, MIN, MAX)); };
        hline(pin(int64_t{x} - 1), pin(int64_t{x} + 9), pin(int64_t{y} - 1), 15);
        hline(pin(int64_t{x} - 1), pin(int64_t{x} + 9), pin(int64_t{y} + 9), 15);
        vline(pin(int64_t{x} - 1), pin(int64_t{y} - 1), pin(int64_t{y} + 9), 15);
        vline(pin(int64_t{x} + 9), pin(int64_t{y} - 1), pin(int64_t{y} + 9), 15);
        Buffer want = back_copy();
        plain_blit(want, x, y, s);
        EXPECT_TRUE(same_pixels(want, drawn.data()));
    }
}

TEST_F(SpriteTest, FromRowDrawsTheLowerRowsInPlace) {
    const Sprite s = solid_sprite(16, 16);
    for (int32_t first : {0, 1, 5, 15, 16}) {
        for (auto [x, y] : {std::pair{50, 60}, {-4, -8}, {630, 470}}) {
            SCOPED_TRACE(testing::Message()
                         << "first row " << first << " at (" << x << ", " << y << ")");
            restore();
            blit_sprite_from_row(x, y, s.w, s.h, first, s.data());
            Buffer want = before_;
            Sprite lower = s;
            std::fill(lower.pixels.begin(), lower.pixels.begin() + first * s.w, 0);
            plain_blit(want, x, y, lower);
            EXPECT_TRUE(same_pixels(want, screen.back));
            if (first == 0) {
                const Buffer from_row = back_copy();
                restore();
                blit_sprite(x, y, s.w, s.h, s.data());
                EXPECT_TRUE(same_pixels(from_row, screen.back));
            }
        }
    }
}

TEST_F(SpriteTest, OpaqueDrawsZerosAndClipsPixelByPixel) {
    const Sprite s = sprite_from({"5..77.9", "0.0.0.0", "1234567"});
    for (auto [x, y] : {std::pair{3, 4}, {-3, -1}, {636, 478}, {W, 0}, {MIN, MAX}}) {
        SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
        restore();
        blit_sprite_opaque(x, y, s.w, s.h, s.data());
        Buffer want = before_;
        for (int32_t r = 0; r < s.h; ++r) {
            for (int32_t c = 0; c < s.w; ++c) {
                const int64_t tx = int64_t{x} + c, ty = int64_t{y} + r;
                if (tx >= 0 && tx < W && ty >= 0 && ty < H)
                    at(want, int32_t(tx), int32_t(ty)) = s.at(c, r);
            }
        }
        EXPECT_TRUE(same_pixels(want, screen.back));
    }
}

TEST_F(SpriteTest, KeyedSkipsTheKeyAndDrawsZeros) {
    const Sprite s = sprite_from({"5..77.9", "7070707", "1234567"});
    struct Case {
        int key;
        int32_t x, y;
    };
    // Keys count by their low 8 bits; areas partly off the screen are clipped.
    for (const Case& k : {Case{7, 20, 30}, Case{0x107, 20, 30}, Case{7, -3, -1}, Case{7, 636, 478},
                          Case{7, W, H}, Case{7, MIN, MIN}}) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << " at (" << k.x << ", " << k.y << ")");
        restore();
        blit_sprite_keyed(k.x, k.y, s.w, s.h, k.key, s.data());
        Buffer want = before_;
        for (int32_t r = 0; r < s.h; ++r) {
            for (int32_t c = 0; c < s.w; ++c) {
                const int64_t tx = int64_t{k.x} + c, ty = int64_t{k.y} + r;
                if (tx < 0 || tx >= W || ty < 0 || ty >= H || s.at(c, r) == 7) continue;
                at(want, int32_t(tx), int32_t(ty)) = s.at(c, r);
            }
        }
        EXPECT_TRUE(same_pixels(want, screen.back));
    }
}

TEST_F(SpriteTest, KeyedWithKeyZeroEqualsBlitSpriteOnTheScreen) {
    const Sprite s = sprite_from({"5..77.9", "..7.7..", "1234567"});
    blit_sprite_keyed(100, 200, s.w, s.h, 0, s.data());
    const Buffer keyed = back_copy();
    restore();
    blit_sprite(100, 200, s.w, s.h, s.data());
    EXPECT_TRUE(same_pixels(keyed, screen.back));
}

TEST_F(SpriteTest, DarkenedDrawsTheDarkenedSpriteAndSkipsWhatDarkensToZero) {
    Sprite s = solid_sprite(16, 16);
    s.pixels[17] = 0;       // transparent before darkening
    darken_table[200] = 0;  // and one colour that darkens to black
    s.pixels[18] = 200;
    const std::vector<uint8_t> original = s.pixels;
    for (auto [x, y] : {std::pair{40, 50}, {-4, -4}, {630, 470}, {W, 0}}) {
        SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
        restore();
        blit_sprite_darkened(x, y, s.w, s.h, s.data());
        Sprite dark = s;
        for (uint8_t& p : dark.pixels) p = darken_table[p];
        Buffer want = before_;
        plain_blit(want, x, y, dark);
        EXPECT_TRUE(same_pixels(want, screen.back));
        EXPECT_EQ(s.pixels, original) << "the caller's block was written";
    }
}

TEST_F(SpriteTest, DarkenedDrawsNothingWithoutItsWorkBlock) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on an allocation this size instead of failing it";
#else
    // A sprite of MAX × MAX bytes cannot be allocated; its top-left corner is on the screen.
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    blit_sprite_darkened(0, 0, MAX, MAX, pixels);
    EXPECT_TRUE(same_pixels(before_, screen.back));
#endif
}

// --- blit_mask --------------------------------------------------------------------------------

TEST_F(SpriteTest, MaskDarkensOrClearsUnderItsNonZeroBytes) {
    const Sprite mask = sprite_from({"1..11.1", ".9.9.9.", "1111111"});
    struct Case {
        int mode;
        int32_t x, y;
    };
    for (const Case& k :
         {Case{MASK_DARKEN, 10, 10}, Case{MASK_CLEAR, 10, 10}, Case{MASK_DARKEN, -3, -1},
          Case{MASK_CLEAR, 636, 478}, Case{MASK_DARKEN, W, 0}, Case{MASK_CLEAR, MIN, MAX},
          Case{2, 10, 10}, Case{-1, 10, 10}, Case{255, 10, 10}}) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << k.mode << " at (" << k.x << ", " << k.y << ")");
        restore();
        blit_mask(k.x, k.y, mask.w, mask.h, mask.data(), k.mode);
        Buffer want = before_;
        if (k.mode == MASK_DARKEN || k.mode == MASK_CLEAR) {
            for (int32_t r = 0; r < mask.h; ++r) {
                for (int32_t c = 0; c < mask.w; ++c) {
                    const int64_t tx = int64_t{k.x} + c, ty = int64_t{k.y} + r;
                    if (tx < 0 || tx >= W || ty < 0 || ty >= H || mask.at(c, r) == 0) continue;
                    uint8_t& p = at(want, int32_t(tx), int32_t(ty));
                    p = k.mode == MASK_DARKEN ? darken_table[p] : 0;
                }
            }
        }
        EXPECT_TRUE(same_pixels(want, screen.back));
    }
}

// --- Property: blit_sprite is the plain definition --------------------------------------------

TEST_F(SpriteTest, RandomSpritesAnywhereMatchThePlainDefinition) {
    std::mt19937 rng(77);
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    // A canvas with guard bytes on both sides catches a write outside it, with or without the
    // address sanitizer.
    constexpr size_t GUARD = 4096;
    Buffer canvas(GUARD + size_t(screen.size) + GUARD, 0xA5);
    uint8_t* target = canvas.data() + GUARD;
    // Two backgrounds, so that a sprite byte equal to the one under it cannot hide a write.
    Buffer backgrounds[2];
    for (int k = 0; k < 2; ++k) {
        fill_pattern(screen.back, 1 + k * 100);
        backgrounds[k] = back_copy();
    }
    for (int i = 0; i < 3000; ++i) {
        const int32_t w = pick(0, 70), h = pick(0, 40);
        const int density = pick(0, 100);  // per cent of opaque bytes
        Sprite s{w, h, std::vector<uint8_t>(size_t(w) * h)};
        for (uint8_t& p : s.pixels) p = pick(1, 100) <= density ? uint8_t(pick(1, 255)) : 0;
        int32_t x, y;
        switch (pick(0, 3)) {
            case 0:  // near the screen, often across an edge
                x = pick(-w - 5, W + 5);
                y = pick(-h - 5, H + 5);
                break;
            case 1:  // far off
                x = pick(-100000, 100000);
                y = pick(-100000, 100000);
                break;
            case 2:  // at the ends of the coordinate range
                x = pick(0, 1) ? MAX - pick(0, 100) : MIN + pick(0, 100);
                y = pick(-h, H);
                break;
            default:
                x = pick(-w, W);
                y = pick(0, 1) ? MAX - pick(0, 100) : MIN + pick(0, 100);
                break;
        }
        SCOPED_TRACE(testing::Message() << w << " x " << h << " at (" << x << ", " << y << ")");
        const Buffer& background = backgrounds[i % 2];
        std::memcpy(screen.back, background.data(), background.size());
        Buffer want = background;
        plain_blit(want, x, y, s);
        blit_sprite(x, y, w, h, s.data());
        ASSERT_TRUE(same_pixels(want, screen.back));

        std::memcpy(target, screen.back, screen.size);
        blit_sprite_to(x, y, w, h, s.data(), target);
        ASSERT_TRUE(same_pixels(want, target));
        for (size_t g = 0; g < GUARD; ++g) {
            ASSERT_EQ(canvas[g], 0xA5) << "written before the canvas";
            ASSERT_EQ(canvas[GUARD + screen.size + g], 0xA5) << "written after the canvas";
        }
    }
}

// --- A display that is not open ---------------------------------------------------------------

class ClosedDisplayTest : public MachineTest {};

TEST_F(ClosedDisplayTest, EveryOperationDrawsNothing) {
    ASSERT_EQ(screen.width, 0);
    ASSERT_EQ(screen.height, 0);
    ASSERT_EQ(screen.back, nullptr);
    const Sprite s = solid_sprite(16, 16);
    Buffer canvas(640 * 480, 0x5A);
    const Buffer untouched = canvas;
    put_pixel(0, 0, 1);
    hline(0, 10, 0, 1);
    vline(0, 0, 10, 1);
    fill_rect(0, 0, 10, 10, 1);
    fill_box(0, 0, 10, 10, 1);
    draw_line(0, 0, 10, 10, 1);
    copy_line(0, 0, 10, 10, canvas.data());
    darken_line(0, 0, 10, 10);
    darken_pixel(0, 0);
    darken_rect(0, 0, 10, 10);
    blit_sprite(0, 0, s.w, s.h, s.data());
    blit_sprite_to(0, 0, s.w, s.h, s.data(), canvas.data());
    blit_sprite_framed(0, 0, s.w, s.h, s.data());
    blit_sprite_from_row(0, 0, s.w, s.h, 2, s.data());
    blit_sprite_opaque(0, 0, s.w, s.h, s.data());
    blit_sprite_keyed(0, 0, s.w, s.h, 0, s.data());
    blit_sprite_darkened(0, 0, s.w, s.h, s.data());
    blit_mask(0, 0, s.w, s.h, s.data(), MASK_CLEAR);
    EXPECT_EQ(canvas, untouched);
    EXPECT_EQ(screen.back, nullptr);
}

}  // namespace
